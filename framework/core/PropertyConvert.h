// PropertyConvert: builds a property from the typed text of a data table: a field name, a type
// keyword, the value's text and, for the array kinds, a separator character.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tarnwick/core/IProperty.h"
#include "tarnwick/core/Utils.h"

namespace Tarnwick::Core {

class PropertyConvert {
public:
    // The keyword is `fieldType` upper-cased by the current culture's rules, compared exactly:
    //   "INT" Property<std::int32_t>, "LONG" Property<std::int64_t>, "FLOAT" Property<float>,
    //   "DOUBLE" Property<double>, "BOOL" Property<bool> (values read as Utils reads them);
    //   "STR" Property<std::string> holding `value` itself (missing stays missing);
    //   "INTARR", "LONGARR", "FLOATARR", "DOUBLEARR", "BOOLARR" Property<std::vector<...>> of
    //   the pieces converted, "STRARR" Property<std::vector<std::string>> of the pieces;
    //   any other keyword: Property<std::any> holding `value` exactly as passed.
    // The pieces come from cutting `value` at every `split`; empty pieces stay and are not
    // trimmed. The property is named `fieldName` and has no callbacks. A missing `fieldType`,
    // or a missing `value` with an array keyword, is a NullReferenceError.
    static std::shared_ptr<IProperty> From(std::optional<std::string> fieldName,
                                           Utils::TextArg fieldType, Utils::TextArg value,
                                           char split = ';');
};

}  // namespace Tarnwick::Core
