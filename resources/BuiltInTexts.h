#pragma once

#include <QString>

namespace vx {

// The built-in English text of a number; an empty QString when the program has none.
QString BuiltInText(int number);
int BuiltInTextCount();          // how many texts there are
int BuiltInTextMaxNumber();      // the largest number

}  // namespace vx
