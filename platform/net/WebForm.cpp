#include "tarnwick/platform/net/WebForm.h"

#include <string_view>

#include "tarnwick/platform/engine/Hex.h"

namespace Platform::Net {
namespace {

constexpr std::string_view kReserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";

bool Escaped(unsigned char c) {
    return c < 0x20 || c > 0x7E || kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

void WebForm::AddField(std::string name, std::string value) {
    m_Fields.emplace_back(std::move(name), std::move(value));
}

std::string WebForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : m_Fields) {
        // Each field adds at least "=", so `out` is empty only before the first one, even when
        // names and values are empty.
        if (!out.empty()) out += '&';
        out += EncodeValue(name);
        out += '=';
        out += EncodeValue(value);
    }
    return out;
}

std::string WebForm::EncodeValue(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += "%20";
        } else if (Escaped(c)) {
            out += '%';
            Engine::AppendHex(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace Platform::Net
