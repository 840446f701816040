#pragma once

// What a screen reader's actions on the main toolbar need beyond Qt's own.

class QToolBar;

// A checkable toolbar button carries its action: a click triggers the action,
// but the accessible "Toggle" action only flips the button's look. After this
// call a toggle of any button of `bar` triggers the button's action, exactly
// as a click does. Also names the toolbar's overflow button.
void MakeToolBarTogglesTrigger(QToolBar* bar);
