// The project's standard headers must agree with the C library's: the
// sources the tools write are compiled against the library's own headers, so
// a prototype that differs would give the graph wrong types. Each header is
// compiled together with the library's header of the same name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

namespace {

TEST(StandardHeaders, AgreeWithTheCLibrary) {
    std::string dir = std::string(BRIVAN_STAGE) + "/libbrivan/include/stdinclude";
    int checked = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        testutil::ScratchDir scratch;
        testutil::write_file(scratch.file("t.c"), "#include <" + name + ">\n#include \"" + e.path().string() +
                                                       "\"\nint main(void) { return 0; }\n");
        testutil::RunResult r = testutil::run("gcc -m32 -fsyntax-only -w t.c", scratch.path());
        EXPECT_EQ(r.status, 0) << name << ":\n" << r.err;
        ++checked;
    }
    EXPECT_GE(checked, 15);
}

} // namespace
