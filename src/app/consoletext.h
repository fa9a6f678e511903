// Text for a terminal, when there is no display to show a box on.
#pragma once

#include <cstdio>
#include <string>

// Writes the whole text and flushes it, so that it is out before the program ends.
inline void writeTo(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
