#pragma once

// The rule for writing a hand-off file, which every system follows (see
// ReplaceFileContents in system.h). Each system's file code supplies the
// steps it takes its own way; the order of the steps, what a failed one
// leads to, and every bound are here alone.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "path_in_study.h"

namespace study_data::system {

// How long a run waits for another run or program that holds the file, in
// looks a pause apart: a page loads the file and lets go of it within
// moments, and a run writes it within moments.
inline constexpr int kTurnLooks = 250;
inline constexpr unsigned kTurnPauseMs = 20;

// The most of an old file kept in memory, to put back should writing in
// place fail; hand-off files are small.
inline constexpr std::size_t kMostBytesKept = 16 << 20;

// How often putting the old text back is tried: whatever failed may pass
// another time.
inline constexpr int kPutBackAttempts = 3;

class HandOffWriter {
 public:
  virtual ~HandOffWriter() = default;

  // Writes the file whole: beside it, then in its place, where that keeps
  // all the lab gave it; otherwise in place, with the old text kept to put
  // back. A file beside a run leaves does not outlive the writer.
  bool Write(const std::string& bytes);

 protected:
  enum class OldFile {
    None,                // the file is yet to be made
    Replaceable,         // it may be replaced by a file beside
    WrittenInPlaceOnly,  // a replacement would lose some of it (another name)
    Refused,             // a folder, a device, or what this account may not write
  };
  enum class Made { Made, NameTaken, RefusedByTheFolder, Failed };

  // The stem of the names beside the file, in the system's text.
  virtual std::string StemBeside() const = 0;

  // Finds the folder the file lies in, and what lies at its name; false
  // when the path leads nowhere, or through what may not lead a run on.
  virtual bool Reach() = 0;
  // The files beside the file that may be a killed run's: their names, and
  // the seconds since each was last written.
  struct Leftover {
    std::string name;
    long long age;
  };
  virtual std::vector<Leftover> ListFilesBeside() = 0;
  // Removes the leftover where it is this account's and no run holds it.
  virtual void RemoveIfAbandoned(const std::string& name) = 0;
  // What the old file is, opened where the system writes it through what it
  // opened.
  virtual OldFile FindOldFile() = 0;

  // The new file beside, made under the name given, which no file has.
  virtual Made MakeFileBeside(const std::string& name) = 0;
  virtual bool WriteFileBeside(const std::string& bytes) = 0;
  // Gives the file beside what the old one has that a replacement would not
  // carry over; false when it may not have all of it.
  virtual bool GiveItTheOldFilesIdentity() = 0;
  // The bytes reach the disk before the file beside takes the name.
  virtual bool FlushFileBeside() = 0;
  // The file beside takes the file's name, in place of the old one if any.
  virtual bool PutItInPlace(bool replacing) = 0;

  // The old file, open to be written where it lies.
  virtual bool OpenInPlace() = 0;
  // False while another run or program holds the file.
  virtual bool TakeTurn() = 0;
  // Nothing when it cannot be read whole or holds more than most bytes.
  virtual std::optional<std::string> ReadInPlace(std::size_t most) = 0;
  // Room for size bytes, where the file system can promise it; false only
  // when it says there is none.
  virtual bool ReserveRoom(std::size_t size) = 0;
  // The file holds the bytes alone, and they reached the disk.
  virtual bool Overwrite(const std::string& bytes) = 0;
  // Lets go of the file, with what the writes may have taken from it given
  // back; false when that fails or the file system reports a failed write.
  virtual bool EndInPlace() = 0;

  virtual void Pause(unsigned milliseconds) = 0;

  // A name beside the file no run of this process has used.
  std::string NextNameBeside() const;
  // Asks again while another run or program holds the file, until it lets
  // go or the looks run out, and says whether it let go.
  bool WaitsItsTurn(const std::function<bool()>& heldElsewhere);

 private:
  enum class Replacement { Done, Failed, NotPossible };
  void RemoveAbandonedFilesBeside();
  Replacement ReplaceWhole(const std::string& bytes, bool replacing);
  bool WriteInPlace(const std::string& bytes);
};

// The writer of the file at path, in this system's own way.
std::unique_ptr<HandOffWriter> HandOffWriterFor(const PathInStudy& path);

// This process's id, which names its files beside.
unsigned long ThisProcess();

}  // namespace study_data::system
