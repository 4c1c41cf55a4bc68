// One run at a time in a folder: a run holds a lock on qel_work/brivan.lock
// from before it touches qel_work/ until it ends. The lock belongs to the
// process, so the system releases it on every way out, a crash included,
// and the programs the run starts never hold it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "messages.h"

namespace {

const char kWorkDir[] = "qel_work";
const char kLockFile[] = "qel_work/brivan.lock";

int g_lock_fd = -1;

} // namespace

const char *drv_lock_file_name() { return "brivan.lock"; }

int drv_lock_work_dir(bool fresh) {
    struct stat st;
    bool present = ::lstat(kWorkDir, &st) == 0;
    if (present && S_ISLNK(st.st_mode) && fresh) {
        // A fresh run replaces a linked work folder by its own (the target
        // stays whole), so the lock must be taken in the new one.
        ::unlink(kWorkDir);
        present = false;
    }
    if (!present) {
        // Without a work folder only a fresh run goes on; the others stop
        // at the input list, which needs no lock.
        if (!fresh || (::mkdir(kWorkDir, 0755) != 0 && errno != EEXIST)) return 0;
    }
    int fd = ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 0; // the folder is not usable; the input list step says so
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        if (errno != EACCES && errno != EAGAIN) {
            ::close(fd); // a file system without locks: run without one
            return 0;
        }
        struct flock holder;
        std::memset(&holder, 0, sizeof holder);
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        long pid = ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK ? long(holder.l_pid) : 0;
        ::close(fd);
        char text[400];
        if (pid > 0)
            std::snprintf(text, sizeof text, msg::kWorkDirBusy, pid);
        else
            std::snprintf(text, sizeof text, "%s", msg::kWorkDirBusyNoPid);
        drv_error(text);
        return -1;
    }
    char text[32];
    int n = std::snprintf(text, sizeof text, "%ld\n", long(::getpid()));
    if (::ftruncate(fd, 0) == 0) (void)!::write(fd, text, size_t(n));
    g_lock_fd = fd;
    return 0;
}
