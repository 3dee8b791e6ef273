// Reads the built Windows program as the system loader would, without running
// it, so that it checks a 32-bit program on machines that cannot run one.
// Runs on the build machine.
//
// Usage: program_check dialog|icon|version|program EXE win32|win64 VERSION
//   dialog   every dialog resource against the resource table
//   icon     the icon group and its images against the XPM images
//   version  the version record's numbers and texts against VERSION
//   program  architecture, GUI subsystem, the loader's protections, no link
//            time, the DLLs it needs, its manifest

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/dialog_template.h"
#include "resource.h"
#include "resources.h"
#include "xpm_image.h"

namespace {

// Compares the numbers and texts stored in a built executable with the values the launcher's
// sources give for them, one kind of check per run. PeFile loads the file and finds resources and
// imports through its headers, handing a resource's data out as Bytes, whose reads throw past the
// end. The Check functions walk that data by fixed offsets and report through Check and Fail,
// which count in g_failures and let the run go on, so one run can list many differences. main
// picks the check and turns the count, or an exception, into the exit status.
constexpr int kDialogs[] = {IDD_SUBJECT_ID};
constexpr int kIcons[] = {IDR_MAINFRAME};

// Resource types.
constexpr std::uint32_t kRtIcon = 3, kRtDialog = 5, kRtGroupIcon = 14, kRtVersion = 16, kRtManifest = 24;

// Raised by Check and Fail alone; main reads it after the chosen check has returned and ends with
// 1 if it is not zero.
int g_failures = 0;

// Both values are printed with <<, so callers pass numbers through Hex or std::to_string where the
// plain form would be hard to read. A difference does not stop the caller: code that depends on
// the checked value must test it again itself.
template <typename Expected, typename Actual>
void Check(const std::string& what, const Expected& expected, const Actual& actual) {
  if (expected == actual) return;
  ++g_failures;
  std::cout << "FAIL " << what << ": expected [" << expected << "], found [" << actual << "]\n";
}

// Returns void so that a check can write "return Fail(...)" when the rest of it would have nothing
// to read.
void Fail(const std::string& what) {
  ++g_failures;
  std::cout << "FAIL " << what << "\n";
}

// Little-endian reads from a byte string, bounds-checked.
class Bytes {
 public:
  explicit Bytes(std::string data) : m_data(std::move(data)) {}
  std::size_t Size() const { return m_data.size(); }
  const std::string& Data() const { return m_data; }

  // The cast to unsigned char keeps a byte such as 0xFF at 255 where char is signed, instead of
  // letting it widen to a negative number.
  std::uint32_t U8(std::size_t at) const { return static_cast<unsigned char>(Need(at, 1)[0]); }
  // The shift binds tighter than the |, so the bytes 34 12 give 0x34 | 0x1200 = 0x1234. U32 joins
  // two of these the same way, low half first.
  std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
  // Narrowing to 16 bits first brings the sign back: 0xFFFF becomes -1, not 65535. Dialog
  // coordinates may be negative.
  std::int32_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }

  // A zero-terminated UTF-16 string of 7-bit characters; at moves past it.
  std::string Utf16(std::size_t& at) const {
    std::string text;
    // The loop stops with at still on the terminating zero, which the step after it skips. A unit
    // of 0x80 or more becomes "?", so a text with such characters does not compare equal to its
    // original.
    for (std::uint32_t unit; (unit = U16(at)) != 0; at += 2) text += unit < 0x80 ? static_cast<char>(unit) : '?';
    at += 2;
    return text;
  }

 private:
  // Every numeric read comes down to U8 and so to this test, byte by byte. A truncated or damaged
  // file therefore ends in an exception, which main reports as a failure.
  const char* Need(std::size_t at, std::size_t count) const {
    if (at + count > m_data.size()) throw std::runtime_error("read past the end of the data");
    return m_data.data() + at;
  }
  std::string m_data;
};

// Changes A to Z only and leaves other bytes alone, whatever the locale; that is enough for the
// class and DLL names compared here.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Adding 3 and clearing the two low bits rounds up to a multiple of 4: 26 gives 28, and 28 stays
// 28. Offsets count from the start of the resource's data, so that start is what the alignment is
// relative to.
std::size_t AlignTo4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// The parts of a PE file the checks read.
class PeFile {
 public:
  explicit PeFile(const std::string& path) : m_file(ReadAll(path)) {
    if (m_file.U16(0) != 0x5A4D) throw std::runtime_error(path + " is not an executable");
    // The DOS header holds the offset of the PE signature at 0x3C; the offsets that follow are
    // counted from there.
    const std::size_t pe = m_file.U32(0x3C);
    if (m_file.U32(pe) != 0x00004550) throw std::runtime_error(path + " has no PE header");
    m_machine = m_file.U16(pe + 4);
    const std::size_t sections = m_file.U16(pe + 6);
    m_timeDateStamp = m_file.U32(pe + 8);
    // The optional header follows the 4 bytes of the signature and the 20 of the file header.
    const std::size_t optional = pe + 24;
    m_magic = m_file.U16(optional);
    // Subsystem and DLL characteristics lie at the same offsets in PE32 and PE32+: the wider image
    // base of PE32+ takes the place of a field that only PE32 has.
    m_subsystem = m_file.U16(optional + 68);
    m_dllCharacteristics = m_file.U16(optional + 70);
    // PE32+ stores four stack and heap sizes as 8 bytes instead of 4, which moves the data
    // directories 16 bytes on, from 96 to 112.
    const std::size_t directories = optional + (m_magic == 0x20B ? 112 : 96);
    // A directory entry is 8 bytes, address first. Imports are entry 1 and resources entry 2,
    // hence 8 and 16; an address of 0 means the program has none.
    m_importRva = m_file.U32(directories + 8);
    m_resourceRva = m_file.U32(directories + 16);
    // The section table begins where the optional header ends, and the file header gives that
    // length, so it is read and not assumed.
    const std::size_t sectionTable = optional + m_file.U16(pe + 20);
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t s = sectionTable + i * 40;
      // The fields go in the order of Section: address, size, file offset. The size in memory and
      // the size in the file can differ, as the latter is rounded up, so the larger one is taken
      // to cover an address in either.
      m_sections.push_back({m_file.U32(s + 12), std::max(m_file.U32(s + 8), m_file.U32(s + 16)), m_file.U32(s + 20)});
    }
  }

  std::uint32_t Machine() const { return m_machine; }
  std::uint32_t Magic() const { return m_magic; }
  std::uint32_t Subsystem() const { return m_subsystem; }
  std::uint32_t TimeDateStamp() const { return m_timeDateStamp; }
  std::uint32_t DllCharacteristics() const { return m_dllCharacteristics; }

  std::vector<std::string> ImportedDlls() const {
    std::vector<std::string> dlls;
    if (m_importRva == 0) return dlls;
    // Import descriptors are 20 bytes long with the address of the DLL's name at 12. No count is
    // stored; a descriptor without a name ends the list.
    for (std::size_t d = Offset(m_importRva);; d += 20) {
      const std::uint32_t name = m_file.U32(d + 12);
      if (name == 0) break;
      // c_str() lets the name run to its own terminating zero inside the file's bytes.
      dlls.emplace_back(m_file.Data().c_str() + Offset(name));
    }
    return dlls;
  }

  // The data of a resource with a numeric type and name, in its first language.
  std::optional<Bytes> Resource(std::uint32_t type, std::uint32_t id) const {
    if (m_resourceRva == 0) return std::nullopt;
    const std::size_t root = Offset(m_resourceRva);
    // Searches one directory of the resource tree: a 16-byte header that ends in the counts of
    // named and numbered entries, then 8 bytes for each entry. Named entries have the top bit set
    // and cannot match a number. With nothing wanted, the first entry is taken, which is how the
    // language is chosen.
    const auto entry = [&](std::size_t directory, std::optional<std::uint32_t> wanted) -> std::optional<std::uint32_t> {
      const std::size_t count = m_file.U16(directory + 12) + m_file.U16(directory + 14);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = directory + 16 + i * 8;
        const std::uint32_t name = m_file.U32(e);
        if (!wanted || (!(name & 0x80000000) && name == *wanted)) return m_file.U32(e + 4);
      }
      return std::nullopt;
    };
    // The tree has three levels: type, name, language. In an entry's offset the top bit marks a
    // further directory, so it must be set on the first two levels and clear on the third; any
    // other shape counts as not found. These offsets are relative to the root of the resources.
    const auto typeEntry = entry(root, type);
    if (!typeEntry || !(*typeEntry & 0x80000000)) return std::nullopt;
    const auto nameEntry = entry(root + (*typeEntry & 0x7FFFFFFF), id);
    if (!nameEntry || !(*nameEntry & 0x80000000)) return std::nullopt;
    const auto languageEntry = entry(root + (*nameEntry & 0x7FFFFFFF), std::nullopt);
    if (!languageEntry || (*languageEntry & 0x80000000)) return std::nullopt;
    const std::size_t data = root + *languageEntry;
    // The data entry gives its address relative to the image, not to the resource root, so it goes
    // through Offset; the length follows it. The bytes are copied, so the result does not depend
    // on this object.
    return Bytes(m_file.Data().substr(Offset(m_file.U32(data)), m_file.U32(data + 4)));
  }

 private:
  struct Section {
    std::uint32_t rva, size, fileOffset;
  };

  static Bytes ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return Bytes(std::string(std::istreambuf_iterator<char>(file), {}));
  }

  // Turns an address in the loaded image into a position in the file. With a section at 0x1000
  // that is stored from 0x400, address 0x1010 gives 0x410. An address outside all sections throws.
  std::size_t Offset(std::uint32_t rva) const {
    for (const Section& s : m_sections)
      if (rva >= s.rva && rva < s.rva + s.size) return rva - s.rva + s.fileOffset;
    throw std::runtime_error("an address in no section");
  }

  Bytes m_file;
  std::uint32_t m_machine = 0, m_timeDateStamp = 0, m_magic = 0, m_subsystem = 0, m_dllCharacteristics = 0,
                m_importRva = 0, m_resourceRva = 0;
  std::vector<Section> m_sections;
};

std::string Hex(std::uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

// A name or a number, as dialog templates give classes and texts.
std::string NameOrNumber(const Bytes& bytes, std::size_t& at) {
  // The word 0xFFFF announces a number in the next word, returned as "#128" for 128. Otherwise a
  // string starts here, and a lone zero word is the empty string, which is how a template says it
  // has no menu or class of its own. Either way at ends up behind what was read.
  if (bytes.U16(at) == 0xFFFF) {
    const std::uint32_t number = bytes.U16(at + 2);
    at += 4;
    return "#" + std::to_string(number);
  }
  return bytes.Utf16(at);
}

// The system's class for each kind of control, as a template names it by
// number or by name, and the class style bits that make the kind.
struct ExpectedControl {
  std::string number, name;
  std::uint32_t classStyle;
};

ExpectedControl Expect(fw::ControlKind kind) {
  switch (kind) {
    case fw::ControlKind::DefPushButton:
      return {"#128", "Button", 0x1};  // BS_DEFPUSHBUTTON
    case fw::ControlKind::PushButton:
      return {"#128", "Button", 0x0};
    case fw::ControlKind::LeftText:
      return {"#130", "Static", 0x0};  // SS_LEFT
    case fw::ControlKind::Edit:
      return {"#129", "Edit", 0x0};  // ES_LEFT
  }
  // Reached for a kind the switch does not list. Its empty names then match no class but an empty
  // one, so CheckDialog reports the control.
  return {};
}

void CheckDialog(const PeFile& program, const fw::DialogTemplate& expected) {
  const std::string name = "dialog " + std::to_string(expected.id);
  const std::optional<Bytes> found = program.Resource(kRtDialog, static_cast<std::uint32_t>(expected.id));
  if (!found) return Fail(name + " is not in the program");
  const Bytes& d = *found;
  // An extended template starts with version 1 and the mark 0xFFFF; the older form has neither and
  // lays out its fields differently, so the offsets below hold for the extended one only.
  Check(name + " is an extended template", "1 0xFFFF", std::to_string(d.U16(0)) + " " + Hex(d.U16(2)));
  Check(name + " extended style", Hex(expected.exStyle), Hex(d.U32(8)));
  Check(name + " style", Hex(expected.style), Hex(d.U32(12)));
  Check(name + " controls", expected.controls.size(), d.U16(16));
  const fw::DialogUnitsRect& r = expected.rect;
  Check(name + " rectangle",
        std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.cx) + "x" + std::to_string(r.cy),
        std::to_string(d.S16(18)) + "," + std::to_string(d.S16(20)) + " " + std::to_string(d.S16(22)) + "x" +
            std::to_string(d.S16(24)));
  // The fixed part ends here. Menu, class and caption vary in length, so they must be read in the
  // order they are stored, each read moving at to the next.
  std::size_t at = 26;
  Check(name + " menu", "", NameOrNumber(d, at));
  Check(name + " window class", "", NameOrNumber(d, at));
  Check(name + " caption", expected.caption, d.Utf16(at));
  Check(name + " font size", expected.fontPoints, static_cast<int>(d.U16(at)));
  Check(name + " font weight", 0U, d.U16(at + 2));
  Check(name + " font italic", 0U, d.U8(at + 4));
  Check(name + " font character set (default)", 1U, d.U8(at + 5));
  at += 6;
  Check(name + " font", expected.fontName, d.Utf16(at));

  // Stops at the shorter of the two lists. A difference in count has been reported above, and
  // going on past the stored controls would read beyond them.
  for (std::size_t i = 0; i < expected.controls.size() && i < d.U16(16); ++i) {
    const fw::ControlTemplate& control = expected.controls[i];
    const std::string item = name + " control " + std::to_string(i + 1);
    // Each control starts on a multiple of 4, while the texts and creation data before it can end
    // on any even or odd offset.
    at = AlignTo4(at);
    const ExpectedControl kind = Expect(control.kind);
    Check(item + " extended style", Hex(0), Hex(d.U32(at + 4)));
    // The template states the complete style, so the bits that make the kind and the child and
    // visible bits are added to those the resource table gives.
    Check(item + " style", Hex(kind.classStyle | fw::style::Child | fw::style::Visible | control.style),
          Hex(d.U32(at + 8)));
    const fw::DialogUnitsRect& c = control.rect;
    Check(item + " rectangle",
          std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.cx) + "x" + std::to_string(c.cy),
          std::to_string(d.S16(at + 12)) + "," + std::to_string(d.S16(at + 14)) + " " + std::to_string(d.S16(at + 16)) +
              "x" + std::to_string(d.S16(at + 18)));
    // Read as signed so that a stored 0xFFFFFFFF compares equal to an identifier of -1.
    Check(item + " number", control.id, d.S32(at + 20));
    at += 24;
    // By number, or by name in any case, as the system looks classes up.
    const std::string windowClass = NameOrNumber(d, at);
    if (windowClass != kind.number && Lower(windowClass) != Lower(kind.name))
      Check(item + " class", kind.name + " (" + kind.number + ")", windowClass);
    Check(item + " text", control.text, NameOrNumber(d, at));
    // A word with the number of bytes, then the bytes themselves; both are skipped to reach the
    // end of this control.
    at += 2 + d.U16(at);  // creation data
  }
}

void CheckIconImage(const PeFile& program, std::uint32_t number, const resources::XpmImage& expected,
                    const std::string& name) {
  const std::optional<Bytes> found = program.Resource(kRtIcon, number);
  if (!found) return Fail(name + " is not in the program");
  const Bytes& image = *found;
  const int width = image.S32(4);
  // An icon's bitmap header counts the colour rows and the mask rows together, so a 32-pixel icon
  // states a height of 64.
  const int height = image.S32(8) / 2;
  Check(name + " size", std::to_string(expected.width) + "x" + std::to_string(expected.height),
        std::to_string(width) + "x" + std::to_string(height));
  Check(name + " bits per pixel", 4U, image.U16(14));
  // The offsets below assume 4 bits per pixel and the expected size. After a mismatch, already
  // reported above, they would point at the wrong bytes.
  if (width != expected.width || height != expected.height || image.U16(14) != 4) return;

  // The header begins with its own length, and the palette of 16 four-byte colours comes straight
  // after it.
  const std::size_t palette = image.U32(0);
  const std::size_t colours = palette + 16 * 4;
  // Rows are padded to whole 32-bit units. At 4 bits per pixel, 16 pixels take 64 bits or 8 bytes;
  // in the mask, at 1 bit per pixel, the same 16 take 2 bytes and are padded to 4.
  const std::size_t colourRow = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
  const std::size_t mask = colours + colourRow * static_cast<std::size_t>(height);
  const std::size_t maskRow = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(height - 1 - y);  // stored from the bottom up
    for (int x = 0; x < width; ++x) {
      const auto column = static_cast<std::size_t>(x);
      // The leftmost pixel is the highest bit and a set bit means transparent. For x = 10 this
      // tests 0x80 >> 2 = 0x20 in byte 1 of the row.
      const bool transparent = image.U8(mask + row * maskRow + column / 8) & (0x80U >> (x % 8));
      const std::uint32_t both = image.U8(colours + row * colourRow + column / 2);
      // Two pixels share a byte, the even column in the high half and the odd one in the low half.
      const std::uint32_t index = x % 2 ? both & 0xF : both >> 4;
      // A palette entry is stored blue, green, red and a spare byte. Read as little-endian that is
      // 0xRRGGBB once the spare byte is masked off.
      const resources::Rgb colour = image.U32(palette + index * 4) & 0xFFFFFF;
      const auto& wanted = expected.At(x, y);
      // Where the XPM has no colour only the mask counts, whatever colour index lies beneath it.
      const bool right = wanted ? !transparent && colour == *wanted : transparent;
      // wrong goes up for every differing pixel, but only the first five are printed, so that a
      // wholly different image does not flood the output. The total follows the loop when there
      // are more.
      if (!right && wrong++ < 5)
        Check(name + " pixel " + std::to_string(x) + "," + std::to_string(y),
              wanted ? Hex(*wanted) : std::string("none"), transparent ? std::string("none") : Hex(colour));
    }
  }
  if (wrong > 5) Fail(name + ": " + std::to_string(wrong) + " pixels differ in all");
}

void CheckIcon(const PeFile& program, int id) {
  const std::string name = "icon " + std::to_string(id);
  const fw::IconResource* icon = LauncherResources().FindIcon(id);
  const std::optional<Bytes> group = program.Resource(kRtGroupIcon, static_cast<std::uint32_t>(id));
  if (!group) return Fail(name + " is not in the program");
  Check(name + " is an icon group", 1U, group->U16(2));
  std::map<int, std::uint32_t> imagesBySize;
  // The group has a 6-byte header with the count at 4, then 14 bytes per image: width, height and
  // colours first, bits per pixel at 6, and at 12 the number of the icon resource that holds the
  // pixels.
  for (std::size_t i = 0; i < group->U16(4); ++i) {
    const std::size_t e = 6 + i * 14;
    const std::string size = std::to_string(group->U8(e)) + "x" + std::to_string(group->U8(e + 1));
    Check(name + " " + size + " colours", 16U, group->U8(e + 2));
    Check(name + " " + size + " bits per pixel", 4U, group->U16(e + 6));
    // Keyed by width alone, so of two images with the same width the later one is kept.
    imagesBySize[static_cast<int>(group->U8(e))] = group->U16(e + 12);
  }
  Check(name + " images", 2U, group->U16(4));
  // The images are matched by size and not by position, so their order in the group does not
  // matter.
  for (const char* const* xpm : {icon->large, icon->small}) {
    const resources::XpmImage expected = resources::ParseXpm(xpm);
    const auto number = imagesBySize.find(expected.width);
    const std::string size = std::to_string(expected.width) + "x" + std::to_string(expected.height);
    if (number == imagesBySize.end()) {
      Fail(name + " has no " + size + " image");
      continue;
    }
    CheckIconImage(program, number->second, expected, name + " " + size);
  }
}

// One block of a version record: its key, its value's bytes and its children.
struct VersionBlock {
  std::string key;
  // value counts from the start of the whole resource, not of this block, and valueLength is in
  // bytes for text and binary values alike.
  std::size_t value = 0, valueLength = 0;
  bool text = false;
  std::vector<VersionBlock> children;
};

// Reads the block at the given offset and, by calling itself, those inside it. For the root, the
// 6-byte header and the 32 bytes of "VS_VERSION_INFO" with its zero end at 38, so the value starts
// at 40; with a value of 52 bytes the first child starts at 92.
VersionBlock ReadVersionBlock(const Bytes& bytes, std::size_t at) {
  VersionBlock block;
  const std::size_t end = at + bytes.U16(at);
  const std::size_t valueUnits = bytes.U16(at + 2);
  block.text = bytes.U16(at + 4) == 1;
  std::size_t cursor = at + 6;
  block.key = bytes.Utf16(cursor);
  block.value = AlignTo4(cursor);
  // The stored length counts UTF-16 units for text but bytes for binary data.
  block.valueLength = block.text ? valueUnits * 2 : valueUnits;
  // A child needs at least its 6 header bytes before the end of the parent. Its stored length
  // leaves out the padding after it, hence the alignment at each step.
  for (cursor = AlignTo4(block.value + block.valueLength); cursor + 6 <= end;
       cursor = AlignTo4(cursor + bytes.U16(cursor))) {
    // A length of zero would leave the cursor where it is and the loop would never end.
    if (bytes.U16(cursor) == 0) break;
    block.children.push_back(ReadVersionBlock(bytes, cursor));
  }
  return block;
}

void CheckVersion(const PeFile& program, const std::string& version) {
  const std::optional<Bytes> found = program.Resource(kRtVersion, 1);
  if (!found) return Fail("the version record is not in the program");
  const VersionBlock root = ReadVersionBlock(*found, 0);
  Check("version record key", "VS_VERSION_INFO", root.key);
  const std::size_t fixed = root.value;
  Check("version record signature", Hex(0xFEEF04BD), Hex(found->U32(fixed)));
  const auto numbers = [&](std::size_t at) {
    return std::to_string(found->U32(at) >> 16) + "." + std::to_string(found->U32(at) & 0xFFFF) + "." +
           std::to_string(found->U32(at + 4) >> 16) + "." + std::to_string(found->U32(at + 4) & 0xFFFF);
  };
  Check("file version", version, numbers(fixed + 8));
  Check("product version", version, numbers(fixed + 16));
  Check("file type (application)", 1U, found->U32(fixed + 36));

  // Texts of all language tables go into one map, where a later table replaces an equal key. A key
  // that is absent gives an empty string below and so is reported as a difference.
  std::map<std::string, std::string> texts;
  for (const VersionBlock& info : root.children) {
    if (info.key != "StringFileInfo") continue;
    for (const VersionBlock& table : info.children) {
      for (const VersionBlock& entry : table.children) {
        // A copy, because Utf16 moves the offset it is given and the block is const.
        std::size_t at = entry.value;
        // With no value stored, the offset may already be that of the next block, so nothing is
        // read.
        texts[entry.key] = entry.valueLength ? found->Utf16(at) : std::string();
      }
    }
  }
  Check("file version text", version, texts["FileVersion"]);
  Check("product version text", version, texts["ProductVersion"]);
  Check("original file name", "study-launcher.exe", texts["OriginalFilename"]);
}

void CheckProgram(const PeFile& program, const std::string& arch) {
  // Any other word than win64 selects the 32-bit expectations.
  const bool win64 = arch == "win64";
  Check("machine", Hex(win64 ? 0x8664 : 0x14C), Hex(program.Machine()));
  Check("optional header (PE32 or PE32+)", Hex(win64 ? 0x20B : 0x10B), Hex(program.Magic()));
  Check("subsystem (Windows GUI)", 2U, program.Subsystem());
  // A link time in the header would make every build of one commit differ.
  Check("link time in the header", Hex(0), Hex(program.TimeDateStamp()));

  // The loader's protections: a randomised base, no code run from data, and
  // on 64-bit Windows the whole address space for the base.
  struct Protection {
    const char* name;
    std::uint32_t bit;
    bool win64Only;
  };
  constexpr Protection kProtections[] = {
      {"HIGH_ENTROPY_VA", 0x20, true}, {"DYNAMIC_BASE", 0x40, false}, {"NX_COMPAT", 0x100, false}};
  for (const Protection& protection : kProtections) {
    // High-entropy addresses mean something only in a 64-bit address space, so a 32-bit program is
    // not asked for that bit.
    if (protection.win64Only && !win64) continue;
    if (!(program.DllCharacteristics() & protection.bit))
      Fail(std::string("the program lacks ") + protection.name + " (DllCharacteristics " +
           Hex(program.DllCharacteristics()) + ")");
  }

  // DLLs that every Windows ships; the compiler's runtime DLLs are none of them.
  const std::vector<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll", "comctl32.dll", "comdlg32.dll",
                                           "shell32.dll",  "shlwapi.dll", "ole32.dll", "msvcrt.dll",   "advapi32.dll"};
  const std::vector<std::string> dlls = program.ImportedDlls();
  if (dlls.empty()) Fail("the program imports nothing, which no Windows program does");
  for (const std::string& dll : dlls) {
    bool known = false;
    // Import tables spell DLL names in varying case. Only the imported name is lowered, so entries
    // in the list must be written in lower case.
    for (const std::string& allowed : system) known = known || Lower(dll) == allowed;
    if (!known) Fail("the program needs " + dll + ", which Windows does not ship");
  }

  const std::optional<Bytes> manifest = program.Resource(kRtManifest, 1);
  if (!manifest) return Fail("the manifest is not in the program");
  // Runs of blanks and line ends count as one blank.
  std::string text;
  for (const char c : manifest->Data()) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    // A blank is added only after something that is not a blank, so leading ones vanish too. An
    // attribute on its own line is then one space away from the one before it, as in the texts
    // searched for below.
    if (!blank || (!text.empty() && text.back() != ' ')) text += blank ? ' ' : c;
  }
  for (const char* wanted :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "<dpiAware", "<dpiAwareness", "PerMonitorV2",
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"}) {
    if (text.find(wanted) == std::string::npos) Fail(std::string("the manifest lacks ") + wanted);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // All four arguments are required for every check, though only version uses VERSION and only
  // program uses the architecture.
  if (argc != 5) {
    std::cerr << "usage: program_check dialog|icon|version|program EXE win32|win64 VERSION\n";
    return 2;
  }
  const std::string check = argv[1];
  try {
    // The file is read before the check's name is looked at, so an unreadable program ends with 1
    // even when the name is unknown too.
    const PeFile program(argv[2]);
    if (check == "dialog") {
      for (const int id : kDialogs) CheckDialog(program, *LauncherResources().FindDialogTemplate(id));
    } else if (check == "icon") {
      for (const int id : kIcons) CheckIcon(program, id);
    } else if (check == "version") {
      CheckVersion(program, argv[4]);
    } else if (check == "program") {
      CheckProgram(program, argv[3]);
    } else {
      std::cerr << "unknown check " << check << "\n";
      return 2;
    }
  } catch (const std::exception& failure) {
    // Covers files that cannot be read, are not PE files or end too early. This is a failed check
    // with status 1; status 2 is kept for wrong usage.
    std::cout << "FAIL " << failure.what() << "\n";
    return 1;
  }
  if (g_failures) return 1;
  std::cout << "ok: " << check << " of " << argv[2] << "\n";
  return 0;
}
