// Form fields for an HTTP POST and their encoding as an
// "application/x-www-form-urlencoded" body.
//
// The value encoder writes a blank as "%20"; every byte below 0x20 or above 0x7E, and each of
//   @ & ; : < > = ? " ' / \ ! # % + $ , { } | ^ [ ] `
// as "%" and two lower-case hexadecimal digits; every other byte as itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform::Net {

class WebForm {
public:
    static constexpr const char* kContentType = "application/x-www-form-urlencoded";

    // Appends a field; names and values are byte strings, encoded by Encode.
    void AddField(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return m_Fields; }

    // The body: "name=value" pairs joined by "&", names and values encoded.
    std::string Encode() const;

    // Encodes one name or value (the rule above).
    static std::string EncodeValue(std::string_view bytes);

private:
    std::vector<std::pair<std::string, std::string>> m_Fields;
};

}  // namespace Platform::Net
