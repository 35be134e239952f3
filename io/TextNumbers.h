#pragma once

// Numbers in text formats, always in the C locale's notation whatever the
// process locale says (the toolkit sets it from the environment, and a
// comma locale would break printf and strtod).

#include <string>
#include <string_view>

// value as the C conversion %g with the given precision writes it in the C
// locale: 0.5, -12.3457, 1e-07, 1.5e+06, -0, inf, nan.
std::string formatNumber(double value, int precision = 6);
void appendNumber(std::string& out, double value, int precision = 6);

// The shortest text in the C notation that reads back as the same float:
// 0.5, 1, -0, 0.0002, 1e-07, 123456.7.
void appendShortestNumber(std::string& out, float value);

// The whole word as a decimal number (an optional sign, digits with an
// optional point, an optional exponent; "inf" and "nan" too). False, and
// value untouched, when the word is empty or anything is left over.
bool parseNumber(std::string_view word, float& value);
bool parseNumber(std::string_view word, double& value);
