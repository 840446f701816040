/*
 * Backs the HID seam with hidapi. HidapiSystem enumerates devices and opens them by path, and each
 * HidapiDevice wraps one hid_device, forwarding the four report calls unchanged and closing the
 * device when destroyed. MakeHidapiSystem initialises hidapi before it creates the system object.
 */
#include "HidSeam.h"

#include <QString>
#include <cerrno>
#include <cwchar>
#include <hidapi.h>
#include <set>

namespace ql::bridge {
namespace {

// hidapi hands over wide strings that may be null, and a null string becomes an empty one.
std::string ToUtf8(const wchar_t* text) {
    if (!text)
        return {};
    return QString::fromWCharArray(text).toStdString();
}

class HidapiDevice final : public HidDevice {
public:
    explicit HidapiDevice(hid_device* device) : device_(device) {}
    ~HidapiDevice() override { hid_close(device_); }

    int Write(const std::uint8_t* data, std::size_t size) override {
        return hid_write(device_, data, size);
    }
    int ReadTimeout(std::uint8_t* data, std::size_t size, int timeoutMs) override {
        return hid_read_timeout(device_, data, size, timeoutMs);
    }
    int SendFeatureReport(const std::uint8_t* data, std::size_t size) override {
        return hid_send_feature_report(device_, data, size);
    }
    int GetFeatureReport(std::uint8_t* data, std::size_t size) override {
        return hid_get_feature_report(device_, data, size);
    }

private:
    hid_device* device_;
};

class HidapiSystem final : public HidSystem {
public:
    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> list;
        std::set<std::string> seen;
        // A vendor and product of 0 ask for every HID device. The list is freed only after each
        // entry's strings have been copied into HidDeviceInfo.
        hid_device_info* all = hid_enumerate(0, 0);
        for (hid_device_info* d = all; d; d = d->next) {
            // A device with several top-level usages is listed once per usage.
            if (!d->path || !seen.insert(d->path).second)
                continue;
            list.push_back({d->path, d->vendor_id, d->product_id, ToUtf8(d->serial_number),
                            ToUtf8(d->manufacturer_string), ToUtf8(d->product_string)});
        }
        hid_free_enumeration(all);
        return list;
    }

    std::unique_ptr<HidDevice> Open(const std::string& path, HidOpenError* error) override {
        // errno is cleared first so that a value left by an earlier call is not taken as this
        // open's reason. The message text is a second way to recognise a denial when errno is not
        // set.
        errno = 0;
        hid_device* device = hid_open_path(path.c_str());
        if (device) {
            *error = HidOpenError::None;
            return std::make_unique<HidapiDevice>(device);
        }
        const int openErrno = errno;
        const QString why = QString::fromWCharArray(hid_error(nullptr));
        const bool denied = openErrno == EACCES || openErrno == EPERM ||
                            why.contains(QStringLiteral("Permission denied"));
        *error = denied ? HidOpenError::AccessDenied : HidOpenError::Other;
        return nullptr;
    }
};

} // namespace

std::shared_ptr<HidSystem> MakeHidapiSystem() {
    if (hid_init() != 0)
        return nullptr;
    return std::make_shared<HidapiSystem>();
}

} // namespace ql::bridge
