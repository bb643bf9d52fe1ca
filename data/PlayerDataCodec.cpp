/*
 * Turns a PlayerData into the bytes of the save file and back, and separately renders bytes as
 * Base64 text. Encoding writes the header, library, class and end records in a fixed order through
 * Writer, and decoding walks that same order through Reader. Both sides share the constants and
 * the MEMBERS table, but the sequence is spelled out twice, so a layout change has to be made in
 * both. Each Read function returns false at the first mismatch and leaves the reason in the
 * Reader, where DecodePlayerData collects it.
 */
#include "data/PlayerDataCodec.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "engine/Excerpt.h"

namespace ovl {

namespace {

// Record type bytes of the binary object stream.
constexpr std::uint8_t RECORD_HEADER = 0;
constexpr std::uint8_t RECORD_CLASS_WITH_MEMBERS_AND_TYPES = 5;
constexpr std::uint8_t RECORD_MESSAGE_END = 11;
constexpr std::uint8_t RECORD_BINARY_LIBRARY = 12;

// These ids tie the records together: the header names the root object by ROOT_ID, the class
// record carries the same number as OBJECT_ID, and it ends its type description with LIBRARY_ID to
// point back at the library record.
constexpr std::int32_t ROOT_ID = 1;
constexpr std::int32_t HEADER_ID = -1;
constexpr std::int32_t MAJOR_VERSION = 1;
constexpr std::int32_t MINOR_VERSION = 0;
constexpr std::int32_t LIBRARY_ID = 2;
constexpr std::int32_t OBJECT_ID = ROOT_ID;

constexpr std::string_view CLASS_NAME = "PlayerData";
constexpr std::uint8_t BINARY_TYPE_PRIMITIVE = 0;
constexpr std::uint8_t PRIMITIVE_BOOLEAN = 1;
constexpr std::uint8_t PRIMITIVE_INT32 = 8;

struct MemberShape {
  std::string_view name;
  std::uint8_t primitive;
};
// The order here is the order of names, type bytes and values in the file. The values themselves
// are written and read by hand in EncodePlayerDataInto and ReadClass, so a new entry needs a
// matching line in both.
constexpr std::array<MemberShape, 2> MEMBERS{{{"seenTutorial", PRIMITIVE_BOOLEAN}, {"topScore", PRIMITIVE_INT32}}};

// A length prefix is a 7-bit-encoded int32: never more than five bytes.
constexpr int MAX_LENGTH_PREFIX_BYTES = 5;
// Names quoted in a reason are cut so one bad file cannot flood the log.
constexpr std::size_t MAX_QUOTED_LENGTH = 64;

// Appends to a vector owned by the caller, which must outlive the Writer.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : bytes(out) {}
  void Byte(std::uint8_t value) { bytes.push_back(value); }
  void Int32(std::int32_t value) {
    // Shifting the unsigned copy puts the low byte first for negative values too: 258 becomes 02
    // 01 00 00 and -1 becomes FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  // The length goes first, seven bits at a time from the low end, with the high bit set on every
  // byte but the last. A length of 300 gives AC 02: the low seven bits are 2C, marked with 80, and
  // 300 >> 7 leaves 2. An empty text is the single byte 00.
  void String(std::string_view text) {
    auto length = static_cast<std::uint32_t>(text.size());
    while (length >= 0x80) {
      bytes.push_back(static_cast<std::uint8_t>(length | 0x80));
      length >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
 private:
  std::vector<std::uint8_t>& bytes;
};

// The lead byte tells how many continuation bytes follow and the smallest code point that needs
// that many. C3 A9 builds E9, which is at least 80 and passes; C0 80 builds 0, which is below 80
// and fails as overlong. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t extra = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
      return false;
    }
    // The sequence needs extra + 1 bytes including the lead. Since i is below the size the
    // subtraction cannot wrap, and a two-byte lead in the last position (1 >= 1) is refused before
    // the loop reads past the end.
    if (extra >= text.size() - i) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (codePoint < smallest || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// A name from the file, quoted for a one-line log message: a control byte (a newline, a NUL)
// and anything past ASCII come out as \xNN and a backslash as \\, so the message stays one
// printable line that shows exactly what was there.
std::string Quote(std::string_view text) {
  std::string quoted = "'";
  quoted += Excerpt(text, MAX_QUOTED_LENGTH);
  quoted += '\'';
  return quoted;
}

// Reads front to back. The first problem decides the outcome: running out of bytes is
// Truncated, a byte that breaks the expected shape is NotPlayerData.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

  // Names the record being read, for the "ends inside ..." reason.
  void Enter(std::string_view record) { current = record; }

  std::optional<std::uint8_t> Byte() {
    if (position >= bytes.size()) return RunOut();
    return bytes[position++];
  }

  // No read moves position past the end, so the subtraction cannot wrap. With fewer than four
  // bytes left nothing is consumed.
  std::optional<std::int32_t> Int32() {
    if (bytes.size() - position < 4) return RunOut();
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(bytes[position++]) << (8 * k);
    return static_cast<std::int32_t>(bits);
  }

  // Undoes Writer::String: AC 02 gives 2C + (2 << 7) = 300. Each prefix byte goes through Byte(),
  // so data ending inside the prefix is reported as truncated, while a fifth byte that still asks
  // for another is a shape error.
  std::optional<std::string> String() {
    std::uint32_t length = 0;
    for (int count = 0;; ++count) {
      if (count == MAX_LENGTH_PREFIX_BYTES) return Reject("has a string length longer than five bytes");
      const std::optional<std::uint8_t> part = Byte();
      if (!part) return std::nullopt;
      length |= static_cast<std::uint32_t>(*part & 0x7F) << (7 * count);
      if ((*part & 0x80) == 0) {
        // The fifth byte may only carry the top four bits of an int32, and lengths are never negative.
        if (count == MAX_LENGTH_PREFIX_BYTES - 1 && *part > 0x07) return Reject("has a string length out of range");
        break;
      }
    }
    // Comparing with what is left, instead of adding length to position, avoids overflow, and a
    // length larger than the remaining data is turned down before a string of that size is
    // allocated.
    if (bytes.size() - position < length) return RunOut();
    std::string text(reinterpret_cast<const char*>(bytes.data() + position), length);
    position += length;
    if (!IsValidUtf8(text)) return Reject("has a string that is not valid UTF-8");
    return text;
  }

  bool AtEnd() const { return position == bytes.size(); }

  // Returns nullopt so that a read can fail and name its reason in one statement. A failure
  // already recorded is kept, because later ones may only be consequences of it.
  std::nullopt_t Reject(std::string why) {
    if (!failure) failure = PlayerDataDecodeFailure{PlayerDataDecodeStatus::NotPlayerData, std::move(why)};
    return std::nullopt;
  }

  // The first fault met (every read that fails has named one).
  PlayerDataDecodeFailure Why() const {
    return failure.value_or(PlayerDataDecodeFailure{PlayerDataDecodeStatus::NotPlayerData, "is no player record"});
  }

 private:
  std::nullopt_t RunOut() {
    if (!failure) failure = PlayerDataDecodeFailure{PlayerDataDecodeStatus::Truncated, "ends inside the " + std::string(current)};
    return std::nullopt;
  }

  std::span<const std::uint8_t> bytes;
  // Never greater than bytes.size(); the remaining-bytes subtractions above depend on it.
  std::size_t position = 0;
  std::string_view current = "header record";
  std::optional<PlayerDataDecodeFailure> failure;
};

// Enter comes before the read, so data that stops right after the library record is reported as
// ending inside the class record, not the library record.
bool ExpectRecordType(Reader& in, std::uint8_t expected, std::string_view record) {
  in.Enter(record);
  const std::optional<std::uint8_t> type = in.Byte();
  if (!type) return false;
  if (*type != expected) {
    in.Reject("has record type " + std::to_string(*type) + " where the " + std::string(record) + " belongs");
    return false;
  }
  return true;
}

// Does not call Enter: if the bytes run out here, the reason names the record entered last, and
// the field name appears only when the value is wrong.
bool ExpectInt32(Reader& in, std::int32_t expected, std::string_view field) {
  const std::optional<std::int32_t> value = in.Int32();
  if (!value) return false;
  if (*value != expected) {
    in.Reject("has " + std::string(field) + " " + std::to_string(*value) + ", not " + std::to_string(expected));
    return false;
  }
  return true;
}

bool ReadHeader(Reader& in) {
  return ExpectRecordType(in, RECORD_HEADER, "header record") && ExpectInt32(in, ROOT_ID, "root id") &&
         ExpectInt32(in, HEADER_ID, "header id") && ExpectInt32(in, MAJOR_VERSION, "major version") &&
         ExpectInt32(in, MINOR_VERSION, "minor version");
}

bool ReadLibrary(Reader& in) {
  if (!ExpectRecordType(in, RECORD_BINARY_LIBRARY, "library record")) return false;
  if (!ExpectInt32(in, LIBRARY_ID, "library id")) return false;
  const std::optional<std::string> name = in.String();
  if (!name) return false;
  if (*name != PLAYER_DATA_LIBRARY_NAME) {
    in.Reject("comes from library " + Quote(*name) + ", which cannot be resolved");
    return false;
  }
  return true;
}

// Names, type kinds and primitive types are stored as three separate runs, not member by member,
// hence three loops over MEMBERS. `data` is written only after both values have been read, so a
// failed read leaves it as it was.
bool ReadClass(Reader& in, PlayerData* data) {
  if (!ExpectRecordType(in, RECORD_CLASS_WITH_MEMBERS_AND_TYPES, "class record")) return false;
  if (!ExpectInt32(in, OBJECT_ID, "object id")) return false;
  const std::optional<std::string> className = in.String();
  if (!className) return false;
  if (*className != CLASS_NAME) {
    in.Reject("names class " + Quote(*className) + ", not PlayerData");
    return false;
  }
  // Settling the count first lets the loops below run over MEMBERS instead of a number taken from
  // the file.
  if (!ExpectInt32(in, static_cast<std::int32_t>(MEMBERS.size()), "member count")) return false;
  for (const MemberShape& member : MEMBERS) {
    const std::optional<std::string> name = in.String();
    if (!name) return false;
    if (*name != member.name) {
      in.Reject("has member " + Quote(*name) + " where '" + std::string(member.name) + "' belongs");
      return false;
    }
  }
  for (const MemberShape& member : MEMBERS) {
    const std::optional<std::uint8_t> kind = in.Byte();
    if (!kind) return false;
    if (*kind != BINARY_TYPE_PRIMITIVE) {
      in.Reject("stores member '" + std::string(member.name) + "' as type kind " + std::to_string(*kind) +
                ", not a primitive");
      return false;
    }
  }
  for (const MemberShape& member : MEMBERS) {
    const std::optional<std::uint8_t> primitive = in.Byte();
    if (!primitive) return false;
    if (*primitive != member.primitive) {
      in.Reject("stores member '" + std::string(member.name) + "' as primitive type " + std::to_string(*primitive) +
                ", not " + std::to_string(member.primitive));
      return false;
    }
  }
  if (!ExpectInt32(in, LIBRARY_ID, "class library id")) return false;

  const std::optional<std::uint8_t> seenTutorial = in.Byte();
  if (!seenTutorial) return false;
  // Only 0 and 1 are accepted, so encoding a decoded record gives back the same byte.
  if (*seenTutorial > 1) {
    in.Reject("has seenTutorial byte " + std::to_string(*seenTutorial) + ", which is not a boolean");
    return false;
  }
  // Any int32 passes, negative ones included; no range is imposed on the score here.
  const std::optional<std::int32_t> topScore = in.Int32();
  if (!topScore) return false;
  data->seenTutorial = *seenTutorial == 1;
  data->topScore = *topScore;
  return true;
}

// The message must fill the data exactly. One extra byte after the end record makes the whole save
// NotPlayerData, even though the record before it was read in full.
bool ReadMessageEnd(Reader& in) {
  if (!ExpectRecordType(in, RECORD_MESSAGE_END, "end-of-message record")) return false;
  if (!in.AtEnd()) {
    in.Reject("has bytes after the end of the message");
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePlayerData(const PlayerData& data) {
  std::vector<std::uint8_t> bytes;
  EncodePlayerDataInto(data, bytes);
  return bytes;
}

void EncodePlayerDataInto(const PlayerData& data, std::vector<std::uint8_t>& bytes) {
  // clear() empties the vector but leaves its capacity, so repeated saves into the same vector
  // need not allocate again.
  bytes.clear();
  Writer out(bytes);
  out.Byte(RECORD_HEADER);
  out.Int32(ROOT_ID);
  out.Int32(HEADER_ID);
  out.Int32(MAJOR_VERSION);
  out.Int32(MINOR_VERSION);

  out.Byte(RECORD_BINARY_LIBRARY);
  out.Int32(LIBRARY_ID);
  out.String(PLAYER_DATA_LIBRARY_NAME);

  out.Byte(RECORD_CLASS_WITH_MEMBERS_AND_TYPES);
  out.Int32(OBJECT_ID);
  out.String(CLASS_NAME);
  out.Int32(static_cast<std::int32_t>(MEMBERS.size()));
  for (const MemberShape& member : MEMBERS) out.String(member.name);
  // One kind byte per member, all primitive; the next loop then says which primitive each one is.
  for (std::size_t k = 0; k < MEMBERS.size(); ++k) out.Byte(BINARY_TYPE_PRIMITIVE);
  for (const MemberShape& member : MEMBERS) out.Byte(member.primitive);
  out.Int32(LIBRARY_ID);
  out.Byte(data.seenTutorial ? 1 : 0);
  out.Int32(data.topScore);

  out.Byte(RECORD_MESSAGE_END);
}

Result<PlayerData, PlayerDataDecodeFailure> DecodePlayerData(std::span<const std::uint8_t> bytes) {
  // Zero bytes is not a stream at all, not one cut short.
  if (bytes.empty()) return Fail(PlayerDataDecodeFailure{PlayerDataDecodeStatus::NotPlayerData, "is empty"});
  Reader in(bytes);
  PlayerData data;
  // The order is the file's order, and || stops at the first reader that fails, so no later one
  // runs from a position in the middle of a record. The partly read `data` is dropped on failure.
  if (!ReadHeader(in) || !ReadLibrary(in) || !ReadClass(in, &data) || !ReadMessageEnd(in)) return Fail(in.Why());
  return data;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Rounds up to whole groups of three, four characters each: 4 bytes give (4 + 2) / 3 * 4 = 8
  // characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, cut into four six-bit indexes from the top. 4D 61 6E gives 19, 22,
    // 5 and 46, which is "TWFu".
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += ALPHABET[(group >> 18) & 0x3F];
    text += ALPHABET[(group >> 12) & 0x3F];
    text += ALPHABET[(group >> 6) & 0x3F];
    text += ALPHABET[group & 0x3F];
  }
  // Zero, one or two bytes remain. With zero, including empty input, neither branch runs and no
  // padding is added.
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // The missing bytes count as zero bits: 4D gives 19 and 16, so "TQ==".
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    text += ALPHABET[(group >> 18) & 0x3F];
    text += ALPHABET[(group >> 12) & 0x3F];
    text += "==";
  } else if (rest == 2) {
    // Sixteen bits fill two indexes and part of a third: 4D 61 gives 19, 22 and 4, so "TWE=".
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    text += ALPHABET[(group >> 18) & 0x3F];
    text += ALPHABET[(group >> 12) & 0x3F];
    text += ALPHABET[(group >> 6) & 0x3F];
    text += '=';
  }
  return text;
}

}  // namespace ovl
