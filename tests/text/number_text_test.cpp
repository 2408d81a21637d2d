// Number text: a table of the printed forms that matter, and thousands of
// values checked against a second formulation of the same rule that works on
// the exact decimal value of the binary number (big-integer arithmetic, ties
// to even) instead of the C library's conversions.
#include "runtime/text/number_text.h"
#include "runtime/text/number_text_internal.h"
#include "string_support.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// ---- the reference --------------------------------------------------------------------

// The exact value of a finite binary number as digits x 10^exponent.
struct Decimal {
    std::string digits;  // no leading zeros; "0" for zero
    int exponent;
};

Decimal exact_decimal(double v) {
    int binary_exponent;
    const double fraction = std::frexp(std::fabs(v), &binary_exponent);
    // |v| = mantissa x 2^shift with an integer mantissa of 53 bits.
    const uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    int shift = binary_exponent - 53;
    std::vector<uint32_t> limbs{uint32_t(mantissa % 1000000000), uint32_t(mantissa / 1000000000 % 1000000000),
                                uint32_t(mantissa / 1000000000000000000ull)};
    auto multiply = [&](uint32_t factor) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t x = uint64_t(limb) * factor + carry;
            limb = uint32_t(x % 1000000000);
            carry = x / 1000000000;
        }
        while (carry) limbs.push_back(uint32_t(carry % 1000000000)), carry /= 1000000000;
    };
    int exponent = 0;
    for (; shift > 0; shift -= std::min(shift, 29)) multiply(1u << std::min(shift, 29));
    // m / 2^s = m x 5^s / 10^s
    for (int s = -shift; s > 0; s -= std::min(s, 13)) {
        uint32_t factor = 1;
        for (int i = 0; i < std::min(s, 13); ++i) factor *= 5;
        multiply(factor);
    }
    exponent = shift < 0 ? shift : 0;
    std::string text;
    for (size_t i = limbs.size(); i-- > 0;) {
        char part[16];
        snprintf(part, sizeof part, text.empty() ? "%u" : "%09u", limbs[i]);
        if (text.empty() && limbs[i] == 0) continue;
        text += part;
    }
    if (text.empty()) text = "0";
    return {text, exponent};
}

// Rounds to a multiple of 10^position, ties to even; the result's digits
// count units of 10^position.
std::string round_at(const Decimal& d, int position) {
    const int drop = position - d.exponent;  // digits to cut from the right
    if (drop <= 0) return d.digits + std::string(size_t(-drop), '0');
    const int keep = int(d.digits.size()) - drop;
    std::string kept = keep > 0 ? d.digits.substr(0, size_t(keep)) : "0";
    const std::string cut = keep > 0 ? d.digits.substr(size_t(keep)) : std::string(size_t(-keep), '0') + d.digits;
    bool up;
    if (cut.size() < size_t(drop)) {
        up = false;
    } else if (cut[0] != '5') {
        up = cut[0] > '5';
    } else {
        const bool rest_zero = cut.find_first_not_of('0', 1) == std::string::npos;
        up = !rest_zero || (kept.back() - '0') % 2 == 1;
    }
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[size_t(i)];
    }
    const size_t nonzero = kept.find_first_not_of('0');
    return nonzero == std::string::npos ? "0" : kept.substr(nonzero);
}

// The printed form from the exact value: significant digits, the exponent
// or fixed choice, and the fixed text as the value rounded to its decimals.
std::string reference_text(double v, int digits, char letter, int exponent_limit, int small_limit, bool retry_nine) {
    if (v == 0) return " 0";
    const std::string sign = std::signbit(v) ? "-" : " ";
    const Decimal d = exact_decimal(v);
    auto significant = [&](int count, int& e) {
        e = int(d.digits.size()) - 1 + d.exponent;
        std::string r = round_at(d, e - count + 1);
        if (int(r.size()) > count) ++e, r.resize(size_t(count));
        return r;
    };
    int e;
    std::string s = significant(digits, e);
    if (retry_nine && s[size_t(digits - 1)] == '9') s = significant(digits - 1, e);
    const size_t last = s.find_last_not_of('0');
    const int n = int(last) + 1;
    s.resize(size_t(n));
    if (e >= exponent_limit || e - n < small_limit) {
        std::string t = sign + s.substr(0, 1);
        if (n > 1) t += "." + s.substr(1);
        char exponent[16];
        snprintf(exponent, sizeof exponent, "%c%c%02d", letter, e < 0 ? '-' : '+', std::abs(e));
        return t + exponent;
    }
    const int decimals = std::max(0, n - e - 1);
    std::string f = round_at(d, -decimals);
    if (decimals == 0) return sign + f;
    if (int(f.size()) <= decimals) f = std::string(size_t(decimals - int(f.size())), '0') + f;
    return sign + f.substr(0, f.size() - size_t(decimals)) + "." + f.substr(f.size() - size_t(decimals));
}

std::string single_reference(float x) { return reference_text(x, 7, 'E', 7, -8, false); }
std::string double_reference(double x) { return reference_text(x, 16, 'D', 16, -17, true); }

std::string single_of(float x) {
    char out[16];
    return std::string(out, size_t(single_text(x, out)));
}
std::string double_of(double x) {
    char out[32];
    return std::string(out, size_t(double_text(x, out)));
}

// ---- tables ---------------------------------------------------------------------------------

using NumberStrings = StringStorageTest;

TEST_F(NumberStrings, SingleFormsOfTheTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x;
        const char* text;
    } cases[] = {
        {1, " 1"},
        {-1.5f, "-1.5"},
        {0.5f, " .5"},
        {0.0001f, " .0001"},
        {123.456f, " 123.456"},
        {1234567, " 1234567"},
        {12345678, " 1.234568E+07"},
        {1e-8f, " 1E-08"},
        {3.4028235e38f, " 3.402823E+38"},
        {100, " 100"},
        {1e7f, " 1E+07"},
        {9999999, " 9999999"},
        {0.1f, " .1"},
        {-0.000001f, "-.000001"},
        {1e-9f, " 1E-09"},
        {1.0000001f, " 1"},
        {0, " 0"},
        {-0.0f, " 0"},
        {-0.25f, "-.25"},
        {1234567.5f, " 1234568"},  // a tie, to even
        {1234568.5f, " 1234568"},
        {-12345678, "-1.234568E+07"},
        {1.5e-7f, " 1.5E-07"},
        {1e-7f, " .0000001"},
        {1.4e-45f, " 1.401298E-45"},
        {36000.055f, " 36000.05"},
        {inf, " INF"},
        {-inf, "-INF"},
        {nan, " NAN"},
        {-nan, " NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(single_of(c.x), c.text) << c.x;
        EXPECT_EQ(value_of(single_to_text(c.x)), c.text) << c.x;
    }
    string_cleanup_temporaries(mark, 0);
}

TEST_F(NumberStrings, DoubleFormsOfTheTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {1, " 1"},
        {-1.5, "-1.5"},
        {0.1, " .1"},
        {0.1 + 0.2, " .3"},
        {1.0 / 3, " .3333333333333333"},
        {2.0 / 3, " .6666666666666666"},
        {1e16, " 1D+16"},
        {1234567890123456.0, " 1234567890123456"},
        // The 16th digit is 9: only 15 count, yet the fixed form prints the value.
        {1234567890123459.0, " 1234567890123459"},
        {0.12345678901234569, " .1234567890123457"},
        {1e-16, " .0000000000000001"},
        {1e-17, " 1D-17"},
        {1e-18, " 1D-18"},
        {1e-100, " 1D-100"},
        {-1.5e300, "-1.5D+300"},
        {4.9406564584124654e-324, " 4.940656458412465D-324"},
        {0, " 0"},
        {-0.0, " 0"},
        {inf, " INF"},
        {-inf, "-INF"},
        {std::nan(""), " NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(double_of(c.x), c.text) << c.x;
        EXPECT_EQ(value_of(double_to_text(c.x)), c.text) << c.x;
    }
    string_cleanup_temporaries(mark, 0);
}

// ---- against the reference -------------------------------------------------------------------

TEST(NumberText, SinglesMatchTheExactDecimalRule) {
    std::mt19937 rng(12345);
    int checked = 0;
    while (checked < 4000) {
        float x;
        const int kind = checked % 4;
        if (kind < 2) {
            // Any finite bit pattern.
            const uint32_t bits = rng();
            memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) continue;
        } else if (kind == 2) {
            // The fixed range and its borders.
            x = float(std::pow(10.0, std::uniform_real_distribution<double>(-10, 9)(rng)));
            if (rng() & 1) x = -x;
        } else {
            // Integers near and past the seven digits, and short decimals.
            x = float(int32_t(rng() % 40000000) - 20000000) / float(std::pow(10.0, rng() % 8));
        }
        ASSERT_EQ(single_of(x), single_reference(x)) << std::hexfloat << x;
        ++checked;
    }
}

TEST(NumberText, TiesAtTheLastDigitGoToEven) {
    // Half-integers of seven digits and quarter values of six are exact ties
    // at the seventh significant digit; so is every value that the C
    // library's own rounding must settle the same way.
    std::mt19937 rng(777);
    for (int i = 0; i < 2000; ++i) {
        const float half = float(1000000 + int(rng() % 7000000)) + 0.5f;
        ASSERT_EQ(single_of(half), single_reference(half)) << half;
        const float quarter = float(100000 + int(rng() % 900000)) + 0.25f * float(1 + rng() % 3);
        ASSERT_EQ(single_of(-quarter), single_reference(-quarter)) << quarter;
        char libc[32];
        snprintf(libc, sizeof libc, "% .0f", double(half));
        ASSERT_EQ(single_of(half), libc);
    }
}

TEST(NumberText, DoublesMatchTheExactDecimalRule) {
    std::mt19937_64 rng(54321);
    int checked = 0;
    while (checked < 4000) {
        double x;
        const int kind = checked % 4;
        if (kind < 2) {
            const uint64_t bits = rng();
            memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) continue;
        } else if (kind == 2) {
            x = std::pow(10.0, std::uniform_real_distribution<double>(-19, 18)(rng));
            if (rng() & 1) x = -x;
        } else {
            // Values with 15 to 17 digits, where the 16th digit decides.
            x = double(int64_t(rng() % 100000000000000000ull)) / std::pow(10.0, double(rng() % 20));
        }
        ASSERT_EQ(double_of(x), double_reference(x)) << std::hexfloat << x;
        ++checked;
    }
}

// ---- integers and the string results -----------------------------------------------------------

TEST(NumberText, IntegerFormsFollowTheSpaceOrMinusConvention) {
    char out[24], expected[32];
    const int64_t signed_cases[] = {0, 1, -1, 42, -32768, 32767, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX};
    for (int64_t v : signed_cases) {
        snprintf(expected, sizeof expected, "% lld", static_cast<long long>(v));
        EXPECT_EQ(std::string(out, size_t(signed_text(v, out))), expected);
    }
    const uint64_t unsigned_cases[] = {0, 1, 255, 65535, UINT32_MAX, UINT64_MAX};
    for (uint64_t v : unsigned_cases) {
        snprintf(expected, sizeof expected, " %llu", static_cast<unsigned long long>(v));
        EXPECT_EQ(std::string(out, size_t(unsigned_text(v, out))), expected);
    }
}

TEST_F(NumberStrings, ResultsAreTemporariesWithTheWrittenLength) {
    const struct {
        RtString* s;
        const char* text;
    } cases[] = {
        {single_to_text(-1.5f), "-1.5"},
        {double_to_text(0.5), " .5"},
        {int64_to_text(INT64_MIN), "-9223372036854775808"},
        {uint64_to_text(UINT64_MAX), " 18446744073709551615"},
        {int32_to_text(-7), "-7"},
        {int16_to_text(-32768), "-32768"},
        {int8_to_text(-128), "-128"},
        {uint32_to_text(4294967295u), " 4294967295"},
        {uint16_to_text(65535), " 65535"},
        {uint8_to_text(0x1FF), " 255"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_of(c.s), c.text);
        EXPECT_TRUE(c.s->temporary);
    }
    EXPECT_EQ(string_temporary_count(), mark + 10);
    // A number followed by a space, the way a program prints one.
    RtString* printed = string_concat(single_to_text(25), string_from_text(" "));
    EXPECT_EQ(value_of(printed), " 25 ");
    string_cleanup_temporaries(mark, 0);
    EXPECT_TRUE(storage_consistent());
}

}  // namespace
