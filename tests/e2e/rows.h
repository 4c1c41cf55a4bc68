// The end-to-end table: one row per design and option set, read from the
// row files beside the designs (tests/designs/<design>/e2e.rows, and
// tests/e2e/*.rows for designs that live elsewhere), so that a new design
// brings its own rows.
//
// A row file holds one or more rows; each starts with "row NAME" and goes on
// with "key value..." lines until the next row; '#' starts a comment line.
//   dir DIR          the design's folder, relative to the row file (default: its own)
//   options ...      brivan options of the run (-erate, -amdl, ...)
//   rate R [absolute] the error each output value may have: R times the
//                    port's peak, or R itself with "absolute"
//   ports P...       the output ports (lines of the program's output that
//                    start with these names); none: every number printed
//   converted F...   functions that must compute in integers
//   refused E...     the checker refuses the design with these codes
//   styles S...      output styles of the row (default: ansic dsp algoc)
//   sim_bound B      the DSP output within B of the simulation's values
//                    (B may be written 1/512)
//   heavy            long design: only with BRIVAN_E2E_FULL=1
//   not_yet STYLE REASON...  the row does not pass yet in STYLE (or "all"),
//                    for the reason given; skipped unless BRIVAN_E2E_FULL=1
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace e2e {

struct Design {
    std::string name;    // test name
    std::string dir;     // absolute folder of the design's sources
    std::string options; // brivan options of the run
    double rate = 0;     // the constraint it means, relative to each port's peak
    bool absolute = false;
    std::vector<std::string> ports;
    std::vector<std::string> converted;
    std::string refused; // the checker's codes when it refuses the design
    bool heavy = false;
    std::string styles;  // empty: every style
    double sim_bound = -1;
    std::vector<std::pair<std::string, std::string>> not_yet; // style or "all", reason
    std::string file;    // the row file, for messages
};

inline double row_number(const std::string &text, const std::string &where) {
    size_t slash = text.find('/');
    try {
        if (slash != std::string::npos) return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
        size_t used = 0;
        double v = std::stod(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception &) {
    }
    throw std::runtime_error(where + ": not a number: " + text);
}

inline std::vector<Design> read_rows(const std::string &path) {
    std::vector<Design> rows;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string home = std::filesystem::path(path).parent_path().string();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line);
        std::string key;
        if (!(words >> key) || key[0] == '#') continue;
        std::string where = path + ":" + std::to_string(number);
        std::vector<std::string> values;
        for (std::string w; words >> w;) values.push_back(w);
        if (key == "row") {
            if (values.size() != 1) throw std::runtime_error(where + ": row NAME");
            Design d;
            d.name = values[0];
            d.dir = home;
            d.file = path;
            rows.push_back(d);
            continue;
        }
        if (rows.empty()) throw std::runtime_error(where + ": '" + key + "' before the first row");
        Design &d = rows.back();
        std::string all;
        for (const std::string &v : values) all += (all.empty() ? "" : " ") + v;
        if (key == "dir" && values.size() == 1)
            d.dir = std::filesystem::weakly_canonical(home + "/" + values[0]).string();
        else if (key == "options")
            d.options = all;
        else if (key == "rate" && !values.empty() && values.size() <= 2) {
            d.rate = row_number(values[0], where);
            if (values.size() == 2) {
                if (values[1] != "absolute") throw std::runtime_error(where + ": rate R [absolute]");
                d.absolute = true;
            }
        } else if (key == "ports")
            d.ports = values;
        else if (key == "converted")
            d.converted = values;
        else if (key == "refused")
            d.refused = all;
        else if (key == "styles")
            d.styles = all;
        else if (key == "sim_bound" && values.size() == 1)
            d.sim_bound = row_number(values[0], where);
        else if (key == "heavy" && values.empty())
            d.heavy = true;
        else if (key == "not_yet" && values.size() >= 2)
            d.not_yet.push_back({values[0], all.substr(values[0].size() + 1)});
        else
            throw std::runtime_error(where + ": unknown or malformed line '" + line + "'");
    }
    return rows;
}

// Every row of the table, in the order of the row files' names (the
// example's first).
inline std::vector<Design> all_rows(const std::string &tests_src) {
    std::vector<std::string> files;
    namespace fs = std::filesystem;
    for (const auto &e : fs::directory_iterator(tests_src + "/e2e"))
        if (e.path().extension() == ".rows") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> designs;
    for (const auto &e : fs::directory_iterator(tests_src + "/designs"))
        if (fs::exists(e.path() / "e2e.rows")) designs.push_back((e.path() / "e2e.rows").string());
    std::sort(designs.begin(), designs.end());
    files.insert(files.end(), designs.begin(), designs.end());
    std::vector<Design> rows;
    for (const std::string &f : files) {
        std::vector<Design> r = read_rows(f);
        rows.insert(rows.end(), r.begin(), r.end());
    }
    return rows;
}

inline bool has_style(const Design &d, const std::string &style) {
    if (d.styles.empty()) return true;
    std::istringstream words(d.styles);
    for (std::string w; words >> w;)
        if (w == style) return true;
    return false;
}

// Why the row does not pass yet in the style; empty when it should.
inline std::string not_yet(const Design &d, const std::string &style) {
    for (const auto &[s, reason] : d.not_yet)
        if (s == style || s == "all") return reason;
    return "";
}

} // namespace e2e
