/*
 * Writes an output file, using a temporary file beside it when output and source are the same
 * file, so that the source stays readable until the new text is complete. After a successful open,
 * commit closes the file and renames any temporary over the target, while abandon closes it and
 * removes the temporary.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(const std::string &a, const char *b) {
    struct stat sa, sb;
    if (a == b) return true;
    return stat(a.c_str(), &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

bool HedOutputFile::open(const std::string &name, const char *source) {
    name_ = name;
    if (!same_file(name, source)) {
        file_ = std::fopen(name.c_str(), "w");
        return file_ != nullptr;
    }
    std::string temp = name + ".hedrin.XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st;
    // mkstemp creates the file for its owner only, so the source's permission bits are copied
    // over.
    if (stat(source, &st) == 0) fchmod(fd, st.st_mode & 07777);
    file_ = fdopen(fd, "w");
    if (!file_) {
        int e = errno;
        close(fd);
        unlink(temp.c_str());
        errno = e;
        return false;
    }
    temp_ = temp;
    return true;
}

bool HedOutputFile::commit() {
    if (!file_) return false;
    int error = std::ferror(file_) ? EIO : 0;
    // Closing flushes buffered text, so a full disk may show up only here.
    if (std::fclose(file_) != 0 && !error) error = errno;
    file_ = nullptr;
    if (!error && !temp_.empty() && std::rename(temp_.c_str(), name_.c_str()) != 0) error = errno;
    if (error && !temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    if (error) errno = error;
    return !error;
}

void HedOutputFile::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}
