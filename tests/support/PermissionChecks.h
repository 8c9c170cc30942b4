#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root passes every file permission check, so a test of a read-only file run as root would see the file
// written. These make the permission bits count for root as for an ordinary user (for whom they change
// nothing): without CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH.
namespace vexlor::test {

// For this thread while the object lives: the two capabilities leave the effective set (they stay
// permitted, so they come back at the end).
class PermissionChecksInThisThread {
public:
    PermissionChecksInThisThread() { m_changed = Effective(false); }
    ~PermissionChecksInThisThread() {
        if (m_changed)
            Effective(true);
    }
    PermissionChecksInThisThread(const PermissionChecksInThisThread&) = delete;
    PermissionChecksInThisThread& operator=(const PermissionChecksInThisThread&) = delete;

private:
    static bool Effective(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if ((data[0].permitted & mask) == 0)
            return false; // an ordinary user: the checks apply anyway
        data[0].effective = on ? (data[0].effective | mask) : (data[0].effective & ~mask);
        return syscall(SYS_capset, &header, data) == 0;
    }
    bool m_changed = false;
};

// For a child process before it runs a program (see ChildProcess): the capabilities leave the bounding
// set, so that not even root's program gets them back.
inline void PermissionChecksInChild() {
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

} // namespace vexlor::test
