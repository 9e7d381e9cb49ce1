/*
 * Measures, cuts and wraps UTF-8 text by terminal columns. Decode steps through the text one
 * character at a time and Columns gives each a width of 0, 1 or 2 from fixed code point ranges;
 * TextWidth and FitWidth add these up, and WrapText builds on both. Positions are byte offsets
 * while limits are columns, so the two must not be mixed.
 */
#include "internal/TextWidth.h"

#include <cstdint>

#include "tarnwick/core/Utf8.h"

namespace Launcher::internal {
namespace {

// Decodes one character at `i`; returns its byte length and sets `cp`. A byte that starts
// no valid sequence counts as one character of its own.
std::size_t Decode(std::string_view s, std::size_t i, std::uint32_t& cp) {
    char32_t c = 0;
    std::size_t n = Tarnwick::Core::DecodeUtf8(s, i, c);
    // Returning 1 here keeps the callers' loops moving past broken input.
    if (n == 0) {
        cp = static_cast<unsigned char>(s[i]);
        return 1;
    }
    cp = c;
    return n;
}

int Columns(std::uint32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return 0;
    if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) || cp == 0xFE0F) return 0;
    if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
        (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
        (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
        (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
        (cp >= 0x20000 && cp <= 0x3FFFD))
        return 2;
    return 1;
}

}  // namespace

int TextWidth(std::string_view text) {
    int w = 0;
    std::uint32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        i += Decode(text, i, cp);
        w += Columns(cp);
    }
    return w;
}

std::string FitWidth(std::string_view text, int columns) {
    int w = 0;
    std::uint32_t cp;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = Decode(text, i, cp);
        int c = Columns(cp);
        // Stops before a wide character that would only half fit. Combining marks add 0, so those
        // after the last fitting character stay with it.
        if (w + c > columns) break;
        w += c;
        i += n;
    }
    return std::string(text.substr(0, i));
}

std::vector<std::string> WrapText(std::string_view text, int columns) {
    std::vector<std::string> lines;
    if (columns < 1) columns = 1;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        std::string line;
        int lineWidth = 0;
        std::size_t i = 0;
        while (i < para.size()) {
            // The next word (up to a space) or, for a word wider than a line, what fits.
            std::size_t end = para.find(' ', i);
            std::string_view word = para.substr(i, end == std::string_view::npos ? end : end - i);
            int ww = TextWidth(word);
            // The 1 is the space before the word: in 10 columns, "hello" and "world" need 5 + 1 +
            // 5 = 11, so "world" goes to the next line.
            int need = line.empty() ? ww : lineWidth + 1 + ww;
            if (need <= columns) {
                if (!line.empty()) line += ' ';
                line += word;
                lineWidth = need;
                i += word.size();
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                lineWidth = 0;
                // i has not moved, so the same word is tried again on the now empty line.
                continue;
            } else {
                // A 12-column word of narrow letters at width 5 gives two pieces of 5; the last 2
                // start a line that later words can join.
                std::string part = FitWidth(word, columns);
                if (part.empty()) part = std::string(word.substr(0, 1));
                lines.push_back(part);
                i += part.size();
                continue;
            }
            while (i < para.size() && para[i] == ' ') ++i;
        }
        // An empty paragraph still gives a line, so "a\n\nb" keeps its blank line.
        if (!line.empty() || para.empty()) lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace Launcher::internal
