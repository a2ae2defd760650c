#pragma once

class LocationKit;

// What a screen hears from its LocationKit, on the main thread. Each call
// passes the kit; a screen implements the calls it cares about.
class LocationKitDelegate {
public:
    virtual ~LocationKitDelegate() = default;

    // Location services are off, or the user has refused them to the client.
    virtual void locationServerClosed(LocationKit *kit) {}
    // The kit was started again before; the earlier request is given up.
    virtual void locationUpdatingCancel(LocationKit *kit) {}
    // Reverse geocoding has ended well; the kit's city and address hold what it found.
    virtual void locationAddressFinded(LocationKit *kit) {}
    // No position could be had, or reverse geocoding failed.
    virtual void locationUpdatingError(LocationKit *kit) {}
    // Never called by the kit.
    virtual void updatingLocationStart(LocationKit *kit) {}
};
