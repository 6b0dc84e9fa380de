#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The text of a landscape file without the objects' own handles (its "Index" and "Magic" lines), which a new
// document gives anew.
inline std::string WithoutHandles(const std::vector<uint8_t>& bytes)
{
    std::string kept, line;
    for (char c : std::string(bytes.begin(), bytes.end())) {
        line += c;
        if (c != '\n')
            continue;
        if (line.rfind("Index=", 0) != 0 && line.rfind("Magic=", 0) != 0)
            kept += line;
        line.clear();
    }
    return kept + line;
}

// The same cut into its records (each from its "[Class]" line on; the file's head before the first) and sorted, for
// files whose objects of equal priority may come in another order.
inline std::vector<std::string> SortedRecords(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : std::string(bytes.begin(), bytes.end())) {
        line += c;
        if (c != '\n')
            continue;
        if (line.rfind("[Class]=", 0) == 0 || out.empty())
            out.emplace_back();
        if (line.rfind("Index=", 0) != 0 && line.rfind("Magic=", 0) != 0)
            out.back() += line;
        line.clear();
    }
    std::sort(out.begin(), out.end());
    return out;
}
