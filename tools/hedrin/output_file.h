// An output file of write mode that may name the very file it is built from.
#pragma once

#include <cstdio>
#include <string>

// When the output names the same file as its source, the text goes to a
// temporary file beside it, renamed over the source once complete: the
// source is read whole before it is replaced, and a failure leaves it as it
// was. Otherwise the output is opened directly.
class HedOutputFile {
public:
    HedOutputFile() = default;
    HedOutputFile(const HedOutputFile &) = delete;
    HedOutputFile &operator=(const HedOutputFile &) = delete;
    ~HedOutputFile() { abandon(); }

    // false (errno set) when the output cannot be opened.
    bool open(const std::string &name, const char *source);
    FILE *file() const { return file_; }
    bool replaces_source() const { return !temp_.empty(); }
    // Closes the output (and puts it in place); false (errno set) on failure.
    bool commit();
    // Closes and drops an output that replaces its source; the source stays.
    void abandon();

private:
    FILE *file_ = nullptr;
    std::string name_;
    std::string temp_;
};
