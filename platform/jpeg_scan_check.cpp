#include "platform/jpeg_scan_check.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

[[noreturn]] void Fail(const std::string& problem) {
  throw CodecError("corrupt JPEG data: " + problem);
}

std::string Hex(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(value >> 4) & 15] + kDigits[value & 15];
}

constexpr int kLookaheadBits = 9;

// A Huffman table in the canonical form of the standard (F.2.2.3), with a table of the codes of
// up to kLookaheadBits bits indexed by the next kLookaheadBits bits of the data: reading a
// photograph's scans bit by bit took as long as WIC's whole decoding of it.
struct HuffmanTable {
  bool defined = false;
  std::array<int, 17> maxCode{};  // largest code of each length, -1 if none
  std::array<int, 17> firstIndex{};
  std::array<int, 17> minCode{};
  std::vector<std::uint8_t> symbols;
  // Code length << 8 | symbol; 0 where the code is longer (or no code of a table starts so).
  std::array<std::uint16_t, 1 << kLookaheadBits> lookahead{};
};

struct Component {
  int id = 0;
  int h = 1;
  int v = 1;
};

struct Frame {
  bool seen = false;
  bool huffmanSequential = false;
  int width = 0;
  int height = 0;
  int hMax = 1;
  int vMax = 1;
  std::vector<Component> components;
};

int CeilDiv(long long a, long long b) {
  return int((a + b - 1) / b);
}

class ScanChecker {
 public:
  explicit ScanChecker(std::span<const std::uint8_t> file) : data_(file) {}

  void Run() {
    if (data_.size() < 2 || data_[0] != 0xFF || data_[1] != 0xD8) return;  // not a JPEG
    pos_ = 2;
    for (;;) {
      const int marker = NextMarker();
      if (marker == 0xD9) return;  // end of image
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      const std::size_t length = SegmentLength();
      const std::span<const std::uint8_t> body = data_.subspan(pos_ + 2, length - 2);
      pos_ += length;
      if (marker == 0xC4) {
        ReadHuffmanTables(body);
      } else if (marker == 0xDD) {
        if (body.size() >= 2) restartInterval_ = body[0] << 8 | body[1];
      } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8 && marker != 0xCC) {
        ReadFrame(marker, body);
      } else if (marker == 0xDA) {
        Scan(body);
      }
    }
  }

 private:
  // Skips stray bytes and fill bytes up to the next marker; the file must not end first.
  int NextMarker() {
    for (;;) {
      while (pos_ < data_.size() && data_[pos_] != 0xFF) ++pos_;
      while (pos_ < data_.size() && data_[pos_] == 0xFF) ++pos_;
      if (pos_ >= data_.size()) Fail("the file ends before its end marker (truncated)");
      const int marker = data_[pos_++];
      if (marker != 0) return marker;
    }
  }

  std::size_t SegmentLength() {
    if (data_.size() - pos_ < 2) Fail("the file ends in a segment header (truncated)");
    const std::size_t length = std::size_t(data_[pos_] << 8 | data_[pos_ + 1]);
    if (length < 2 || data_.size() - pos_ < length) Fail("the file ends in a segment (truncated)");
    return length;
  }

  void ReadHuffmanTables(std::span<const std::uint8_t> body) {
    std::size_t at = 0;
    while (body.size() - at >= 17) {
      const int tableClass = body[at] >> 4;
      const int index = body[at] & 15;
      if (tableClass > 1 || index > 3) return;  // the decoder names it
      HuffmanTable table;
      table.defined = true;
      int total = 0;
      for (int length = 1; length <= 16; ++length) total += body[at + std::size_t(length)];
      if (body.size() - at - 17 < std::size_t(total)) return;
      int code = 0;
      int next = 0;
      for (int length = 1; length <= 16; ++length) {
        const int count = body[at + std::size_t(length)];
        table.firstIndex[std::size_t(length)] = next;
        table.minCode[std::size_t(length)] = code;
        code += count;
        next += count;
        table.maxCode[std::size_t(length)] = count > 0 ? code - 1 : -1;
        code <<= 1;
      }
      table.symbols.assign(body.begin() + long(at + 17), body.begin() + long(at + 17 + total));
      FillLookahead(table);
      (tableClass == 0 ? dcTables_ : acTables_)[std::size_t(index)] = std::move(table);
      at += 17 + std::size_t(total);
    }
  }

  static void FillLookahead(HuffmanTable& table) {
    for (int length = 1; length <= kLookaheadBits; ++length) {
      const int maxCode = table.maxCode[std::size_t(length)];
      for (int code = table.minCode[std::size_t(length)]; code <= maxCode; ++code) {
        const std::size_t index = std::size_t(table.firstIndex[std::size_t(length)] + code -
                                              table.minCode[std::size_t(length)]);
        if (index >= table.symbols.size()) continue;  // left to Decode, which refuses it
        const int shift = kLookaheadBits - length;
        for (int rest = 0; rest < 1 << shift; ++rest) {
          table.lookahead[std::size_t(code << shift | rest)] =
              std::uint16_t(length << 8 | table.symbols[index]);
        }
      }
    }
  }

  void ReadFrame(int marker, std::span<const std::uint8_t> body) {
    if (body.size() < 6) return;
    frame_ = Frame{};
    frame_.seen = true;
    // Baseline and extended sequential with Huffman coding; progressive, lossless and
    // arithmetic-coded frames get the marker check only.
    frame_.huffmanSequential = marker == 0xC0 || marker == 0xC1;
    frame_.height = body[1] << 8 | body[2];
    frame_.width = body[3] << 8 | body[4];
    const int count = body[5];
    if (body.size() < 6 + 3 * std::size_t(count)) return;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* c = &body[6 + 3 * std::size_t(i)];
      Component component{c[0], std::max(1, c[1] >> 4), std::max(1, c[1] & 15)};
      frame_.hMax = std::max(frame_.hMax, component.h);
      frame_.vMax = std::max(frame_.vMax, component.v);
      frame_.components.push_back(component);
    }
  }

  void Scan(std::span<const std::uint8_t> header) {
    struct ScanComponent {
      const Component* component;
      const HuffmanTable* dc;
      const HuffmanTable* ac;
    };
    std::vector<ScanComponent> parts;
    bool checkCodes = frame_.seen && frame_.huffmanSequential && frame_.height > 0 &&
                      !header.empty() && header.size() >= 1 + 2 * std::size_t(header[0]) + 3;
    if (checkCodes) {
      for (int i = 0; i < header[0]; ++i) {
        const int id = header[1 + 2 * std::size_t(i)];
        const int tables = header[2 + 2 * std::size_t(i)];
        const auto found = std::find_if(frame_.components.begin(), frame_.components.end(),
                                        [&](const Component& c) { return c.id == id; });
        const HuffmanTable* dc = &dcTables_[std::size_t((tables >> 4) & 3)];
        const HuffmanTable* ac = &acTables_[std::size_t(tables & 3)];
        if (found == frame_.components.end() || !dc->defined || !ac->defined) {
          checkCodes = false;  // the decoder refuses the scan itself
          break;
        }
        parts.push_back({&*found, dc, ac});
      }
    }
    if (!checkCodes || parts.empty()) {
      SkipCodedData();
      return;
    }

    // MCU layout (A.2): one block a unit for a single component, the sampling grid for several.
    long long units = 0;
    if (parts.size() == 1) {
      const Component& c = *parts[0].component;
      units = (long long)CeilDiv(CeilDiv((long long)frame_.width * c.h, frame_.hMax), 8) *
              CeilDiv(CeilDiv((long long)frame_.height * c.v, frame_.vMax), 8);
    } else {
      units = (long long)CeilDiv(frame_.width, 8 * frame_.hMax) *
              CeilDiv(frame_.height, 8 * frame_.vMax);
    }
    int restartNumber = 0;
    for (long long unit = 0; unit < units; ++unit) {
      if (restartInterval_ > 0 && unit > 0 && unit % restartInterval_ == 0) {
        // The rest of the last byte read is padding; a whole byte more stands where the marker
        // should.
        if (count_ >= 8) Fail("restart marker RST" + std::to_string(restartNumber) + " missing");
        DropBits();
        while (data_.size() - pos_ >= 2 && data_[pos_] == 0xFF && data_[pos_ + 1] == 0xFF) ++pos_;
        if (data_.size() - pos_ < 2 || data_[pos_] != 0xFF ||
            data_[pos_ + 1] != 0xD0 + restartNumber) {
          Fail("restart marker RST" + std::to_string(restartNumber) + " missing");
        }
        pos_ += 2;
        restartNumber = (restartNumber + 1) % 8;
      }
      for (const ScanComponent& part : parts) {
        const int blocks = parts.size() == 1 ? 1 : part.component->h * part.component->v;
        for (int b = 0; b < blocks; ++b) Block(*part.dc, *part.ac);
      }
    }
    DropBits();
  }

  // One block: the DC difference and the AC coefficients up to the end of block (F.2.2).
  void Block(const HuffmanTable& dc, const HuffmanTable& ac) {
    const int size = Decode(dc);
    if (size > 15) Fail("DC difference of " + std::to_string(size) + " bits");
    Skip(size);
    for (int k = 1; k < 64;) {
      const int symbol = Decode(ac);
      const int run = symbol >> 4;
      const int bits = symbol & 15;
      if (bits == 0) {
        if (run != 15) return;  // end of block
        k += 16;
        continue;
      }
      k += run;
      if (k > 63) Fail("coefficients run past the end of a block");
      Skip(bits);
      ++k;
    }
  }

  int Decode(const HuffmanTable& table) {
    if (count_ < kLookaheadBits) Fill();
    if (count_ >= kLookaheadBits) {
      const int entry = table.lookahead[std::size_t(Peek(kLookaheadBits))];
      if (entry != 0) {
        count_ -= entry >> 8;
        return entry & 0xFF;
      }
    }
    if (count_ < 16) Fill();
    // Longer codes, and the last few bits before the scan's end, one length at a time as the
    // standard decodes them: the data ends or a marker interrupts it only where a bit is needed.
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
      if (length > count_) FailForLackOfBits();
      code = code << 1 | int((bits_ >> (count_ - length)) & 1);
      if (code <= table.maxCode[std::size_t(length)]) {
        const std::size_t index = std::size_t(table.firstIndex[std::size_t(length)] + code -
                                              table.minCode[std::size_t(length)]);
        if (index >= table.symbols.size()) Fail("bad Huffman code");
        count_ -= length;
        return table.symbols[index];
      }
    }
    Fail("bad Huffman code");
  }

  void Skip(int bits) {
    if (count_ < bits) Fill();
    if (count_ < bits) FailForLackOfBits();
    count_ -= bits;
  }

  std::uint32_t Peek(int bits) const {
    return std::uint32_t(bits_ >> (count_ - bits)) & ((1u << bits) - 1);
  }

  // Reads whole bytes of coded data into the buffer, up to 64 bits, stopping before a marker or
  // the file's end; a stuffed zero byte after 0xFF is dropped.
  void Fill() {
    while (count_ <= 56 && stop_ == Stop::kNone) {
      if (pos_ >= data_.size()) {
        stop_ = Stop::kEnd;
        break;
      }
      const std::uint8_t byte = data_[pos_];
      if (byte == 0xFF) {
        if (pos_ + 1 >= data_.size()) {
          stop_ = Stop::kEnd;
          break;
        }
        if (data_[pos_ + 1] != 0x00) {
          stop_ = Stop::kMarker;
          break;
        }
        ++pos_;
      }
      ++pos_;
      bits_ = bits_ << 8 | byte;
      count_ += 8;
    }
  }

  [[noreturn]] void FailForLackOfBits() const {
    if (stop_ == Stop::kMarker) {
      Fail("premature end of data segment (marker " + Hex(data_[pos_ + 1]) +
           " in the middle of a scan)");
    }
    Fail("the file ends in the middle of a scan (truncated)");
  }

  // At a scan's end or a restart marker: the bits left are padding, and what stopped the
  // buffer is read anew.
  void DropBits() {
    bits_ = 0;
    count_ = 0;
    stop_ = Stop::kNone;
  }

  // Coded data whose codes are not checked: up to the next marker other than a restart marker.
  void SkipCodedData() {
    for (;;) {
      while (pos_ < data_.size() && data_[pos_] != 0xFF) ++pos_;
      if (data_.size() - pos_ < 2) Fail("the file ends in the middle of a scan (truncated)");
      const int next = data_[pos_ + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        pos_ += 2;
      } else if (next == 0xFF) {
        ++pos_;
      } else {
        return;
      }
    }
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  std::array<HuffmanTable, 4> dcTables_{};
  std::array<HuffmanTable, 4> acTables_{};
  Frame frame_;
  int restartInterval_ = 0;
  // Coded data read ahead: the last count_ bits of bits_, and what stopped the reading, if
  // anything did (pos_ is then at that marker or at the file's end).
  enum class Stop { kNone, kEnd, kMarker };
  std::uint64_t bits_ = 0;
  int count_ = 0;
  Stop stop_ = Stop::kNone;
};

}  // namespace

void CheckJpegScans(std::span<const std::uint8_t> file) {
  ScanChecker(file).Run();
}

void CheckJpegFileScans(const std::string& path) {
  constexpr std::size_t kMaxJpegFileBytes = std::size_t{1} << 30;
  const std::vector<std::uint8_t> file = ReadFileBytes(path, kMaxJpegFileBytes + 1);
  try {
    if (file.size() > kMaxJpegFileBytes) {
      throw CodecError("a JPEG file larger than any picture within the size limit needs");
    }
    CheckJpegScans(file);
  } catch (const CodecError& e) {
    throw CodecError(path + ": " + e.what());
  }
}

}  // namespace rectiq::platform
