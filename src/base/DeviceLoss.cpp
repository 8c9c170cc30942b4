/*
 * Answers true for just three errno values: ENXIO, EIO and ENODEV.
 */
#include "base/DeviceLoss.h"

#include <cerrno>

namespace vexlor {

bool IsVanishedDevice(int errorCode) {
    return errorCode == ENXIO || errorCode == EIO || errorCode == ENODEV;
}

} // namespace vexlor
