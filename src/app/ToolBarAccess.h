#pragma once

// What a screen reader's actions on the toolbars need beyond Qt's own.

class QToolBar;

// A checkable toolbar button carries its action: a click triggers the action,
// but Qt's accessible "Toggle" action only flips the button's look. After this
// call the accessible actions of every button of `bar` ("Toggle" and "Press")
// click it, and so do exactly what a click does.
void MakeToolBarTogglesTrigger(QToolBar* bar);

// Names the button that shows the buttons a narrow toolbar has no room for.
void NameToolBarOverflowButton(QToolBar* bar);
