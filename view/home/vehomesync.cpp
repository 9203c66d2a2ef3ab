#include "vehomesync.h"

// SYNC CONTROLLER HOOK-UP. The sync controller is not part of this build
// yet. When it is, this constructor becomes:
//
//     #include "vedatasynccontroller.h"
//     VeDataSyncController *sync = VeDataSyncController::instance();
//     connect(sync, &VeDataSyncController::syncEnded, this, &VeHomeSync::syncEnded);
//
// and nothing else of the home page changes: VeStatWidget's constructor is
// this relay's first caller, so it stays the controller's first caller too.

VeHomeSync *VeHomeSync::instance()
{
    static VeHomeSync relay;
    return &relay;
}

VeHomeSync::VeHomeSync() = default;
