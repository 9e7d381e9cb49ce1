// The language choice: the player's stored language index, or on first start the one the
// system language gives (0 Chinese and Traditional Chinese, 1 Simplified Chinese, 2 any
// other), which is then stored under the preference "Lang".
#pragma once

namespace GameCode {

class LangHelper {
public:
    LangHelper() = delete;

    // The language index. A stored "Lang" other than "-1" is returned as it parses (decimal,
    // blanks around it and a sign allowed; text that does not parse or overflows gives 0),
    // with no range check and nothing stored. A missing key or "-1" asks the system language
    // and stores the index it gives as decimal text.
    static int GetLangIndex();
};

// The index that the system language gives (see above); asks nothing stored and stores nothing.
int SystemLangIndex();

}  // namespace GameCode
