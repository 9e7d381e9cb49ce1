#include "KeyDecoder.h"

#include <cctype>

namespace Launcher {
namespace {

using Kind = InputEvent::Kind;

// Length of a complete escape sequence at the start of `s`; 0 while incomplete; -1 when `s`
// does not start a sequence this decoder knows (the Escape byte alone is then dropped).
int SequenceLength(std::string_view s) {
    if (s.size() < 2) return 0;
    if (s[1] == 'O') return s.size() < 3 ? 0 : 3;  // ESC O C: arrows in application mode
    if (s[1] != '[') return -1;
    // CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, a final byte 0x40-0x7E.
    for (std::size_t i = 2; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x40 && c <= 0x7E) return static_cast<int>(i + 1);
        if (c < 0x20 || c > 0x3F) return -1;
        if (i > 32) return -1;  // no sequence of ours is that long
    }
    return 0;
}

bool ParseMouse(std::string_view seq, InputEvent& out) {
    // "\x1b[<b;x;yM"
    if (seq.size() < 6 || seq[2] != '<' || seq.back() != 'M') return false;
    int values[3] = {0, 0, 0};
    int n = 0;
    bool digit = false;
    for (std::size_t i = 3; i + 1 < seq.size(); ++i) {
        char c = seq[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (values[n] > 100000) return false;
            values[n] = values[n] * 10 + (c - '0');
            digit = true;
        } else if (c == ';' && digit && n < 2) {
            ++n;
            digit = false;
        } else {
            return false;
        }
    }
    if (n != 2 || !digit) return false;
    // Button 0 (left) without the motion (32) or wheel (64) bits; modifiers (4, 8, 16) allowed.
    if ((values[0] & ~(4 | 8 | 16)) != 0) return false;
    out = {Kind::Click, 0, values[1], values[2]};
    return true;
}

}  // namespace

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes) {
    m_Held.append(bytes);
    std::vector<InputEvent> events;
    std::size_t i = 0;
    while (i < m_Held.size()) {
        char c = m_Held[i];
        if (c == '\x1b') {
            std::string_view rest(m_Held.data() + i, m_Held.size() - i);
            int len = SequenceLength(rest);
            if (len == 0) break;  // wait for the rest
            if (len < 0) {
                ++i;
                continue;
            }
            std::string_view seq = rest.substr(0, static_cast<std::size_t>(len));
            char final = seq.back();
            InputEvent mouse{};
            if (seq.size() >= 3 && seq[2] == '<') {
                if (ParseMouse(seq, mouse)) events.push_back(mouse);
            } else if (final == 'D' && (seq.size() == 3 || seq[1] == '[')) {
                events.push_back({Kind::Left});
            } else if (final == 'C' && (seq.size() == 3 || seq[1] == '[')) {
                events.push_back({Kind::Right});
            } else if (final == 'M' && seq[1] == 'O') {
                events.push_back({Kind::Press});  // keypad Enter
            }
            i += static_cast<std::size_t>(len);
            continue;
        }
        switch (c) {
            case '\r':
            case '\n':
                events.push_back({Kind::Press});
                break;
            case '\t':
                events.push_back({Kind::Next});
                break;
            case '1':
            case '2':
                events.push_back({Kind::Choose, c - '0'});
                break;
            case 'q':
            case 'Q':
                events.push_back({Kind::Quit});
                break;
            case '\x03':
                events.push_back({Kind::Interrupt});
                break;
            default:
                break;
        }
        ++i;
    }
    m_Held.erase(0, i);
    return events;
}

}  // namespace Launcher
