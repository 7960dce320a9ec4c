/*
 * Translates between single bytes and short text fragments through one constant table, by index
 * from byte to text and by a linear search from text to byte. The views handed out point at string
 * literals, so they stay valid for the whole run.
 */
#include "viewer/store/fragment_dictionary.h"

namespace tsc::viewer {

namespace {

// Entry b - 127 is the fragment of byte b. Byte 0x9C (the pound sign) stands for
// itself, so a compressed manual can still show it.
constexpr std::string_view kFragments[128] = {
    " the", " to",   "but ", "who",   " of",   " it",  " is",  " no",   // 127
    " do",  " not",  " in",  " he",   " a ",   " be",  " we",  " I ",   // 135
    " my ", "ought", "you",  " are",  " she",  " am",  " as",  " are",  // 143
    " has", " can",  " so",  "ities", "ation", "\x9C", "able", "ment",  // 151
    "ness", "ally",  "less", "ound",  "idge",  "oard", "abil", "ence",  // 159
    "ibil", "ead",   "ism",  "ise",   "ite",   "ate",  "ine",  "ent",   // 167
    "ion",  "age",   "ing",  "ity",   "ier",   "ies",  "ian",  "ive",   // 175
    "ous",  "ied",   "ers",  "ary",   "ize",   "ade",  "ith",  "ful",   // 183
    "nce",  "uce",   "ath",  "hip",   "ute",   "ght",  "way",  "oid",   // 191
    "ose",  "aph",   "ase",  "ist",   "ish",   "ide",  "ic",   "le",    // 199
    "on",   "re",    "ar",   "ve",    "er",    "an",   "ed",   "in",    // 207
    "al",   "es",    "ly",   "ed",    "en",    "ou",   "oo",   "ea",    // 215
    "ee",   "ll",    "ia",   "or",    "ss",    "ue",   "ne",   "me",    // 223
    "ie",   "ng",    "at",   "it",    "me",    "st",   "ow",   "om",    // 231
    "ch",   "te",    "nd",   "el",    "ke",    "ct",   "rs",   "ck",    // 239
    "us",   "is",    "il",   "ul",    "id",    "th",   "um",   "ge",    // 247
};

}  // namespace

std::string_view FragmentDictionary::text(unsigned char b) {
  // The test must come first, since a byte below 127 would give a negative index and 255 would
  // give 128, one past the end.
  if (!is_fragment_byte(b)) return {};
  return kFragments[b - kFirstByte];
}

// Case and spaces count: " the" gives 127, but "the" gives -1. Some fragments occur twice, so
// going from byte to text and back may change the byte: 150 stands for " are", which is found
// first at 146.
int FragmentDictionary::byte_of(std::string_view text) {
  for (int i = 0; i < 128; ++i) {
    if (kFragments[i] == text) return kFirstByte + i;
  }
  return -1;
}

}  // namespace tsc::viewer
