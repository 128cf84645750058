#pragma once

namespace zel {

/// What every cast dialog offers: bring itself up to date with the cast state, and reload its
/// device list.
class ZelChromeCastDialogProtocol {
public:
    virtual ~ZelChromeCastDialogProtocol() = default;
    virtual void reloadView() = 0;
    virtual void reloadDevices() = 0;
};

} // namespace zel
