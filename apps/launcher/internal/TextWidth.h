// Terminal columns of UTF-8 text: East Asian wide characters take two columns, combining
// marks none, every other character one. Bytes that are not valid UTF-8 count one each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Launcher::internal {

// The columns `text` takes.
int TextWidth(std::string_view text);
// The longest start of `text` that fits in `columns`, cut between characters.
std::string FitWidth(std::string_view text, int columns);
// Breaks `text` into lines of at most `columns`: at spaces where there are any, between
// characters otherwise (text without spaces, such as Chinese); "\n" always breaks.
std::vector<std::string> WrapText(std::string_view text, int columns);

}  // namespace Launcher::internal
