#include "hand_off_writer.h"

#include "files_beside.h"
#include "system.h"

namespace study_data::system {

bool ReplaceFileContents(const PathInStudy& path, const std::string& bytes) {
  return HandOffWriterFor(path)->Write(bytes);
}

bool HandOffWriter::Write(const std::string& bytes) {
  if (!Reach()) return false;
  RemoveAbandonedFilesBeside();
  switch (FindOldFile()) {
    case OldFile::Refused:
      return false;
    case OldFile::WrittenInPlaceOnly:
      return WriteInPlace(bytes);
    case OldFile::None:
      return ReplaceWhole(bytes, false) == Replacement::Done;
    case OldFile::Replaceable:
      break;
  }
  switch (ReplaceWhole(bytes, true)) {
    case Replacement::Done:
      return true;
    case Replacement::Failed:
      return false;
    case Replacement::NotPossible:
      return WriteInPlace(bytes);
  }
  return false;
}

// A run killed between writing the file beside and putting it in place
// leaves it behind; the next run that writes the file removes those that no
// run can still be writing: a run holds its file beside while it lives, and
// its clock or its file server's may be off by an hour. Nothing here may
// stop the run, so failures are passed over.
void HandOffWriter::RemoveAbandonedFilesBeside() {
  const std::string stem = StemBeside();
  for (const Leftover& left : ListFilesBeside())
    if (IsNameBeside(left.name, stem) && left.age > kAbandonedAfterSeconds) RemoveIfAbandoned(left.name);
}

// Where the folder takes no new file, or the new one cannot have all the old
// one has, the old one is written in place instead.
HandOffWriter::Replacement HandOffWriter::ReplaceWhole(const std::string& bytes, bool replacing) {
  Made made = Made::NameTaken;
  // A killed run of the same process id may have left a name behind.
  for (int attempt = 0; attempt < kNameAttempts && made == Made::NameTaken; ++attempt)
    made = MakeFileBeside(NextNameBeside());
  if (made == Made::RefusedByTheFolder) return Replacement::NotPossible;
  if (made != Made::Made || !WriteFileBeside(bytes)) return Replacement::Failed;
  if (replacing && !GiveItTheOldFilesIdentity()) return Replacement::NotPossible;
  return FlushFileBeside() && PutItInPlace(replacing) ? Replacement::Done : Replacement::Failed;
}

// A reader may find a part of the new bytes meanwhile, but the file ends as
// the old bytes or the new: room is asked for first where the file system
// can promise it, and a write that fails part way puts the old bytes back.
// The old bytes are read in the run's turn, so no other run changes them
// before the last write.
bool HandOffWriter::WriteInPlace(const std::string& bytes) {
  if (!OpenInPlace() || !WaitsItsTurn([this] { return !TakeTurn(); })) return false;
  const std::optional<std::string> kept = ReadInPlace(kMostBytesKept);
  if (!kept) return false;  // what could not be kept could not be put back
  if (bytes.size() > kept->size() && !ReserveRoom(bytes.size())) return false;
  bool written = Overwrite(bytes);
  for (int attempt = 0; !written && attempt < kPutBackAttempts; ++attempt)
    if (Overwrite(*kept) && ReadInPlace(kMostBytesKept) == kept) break;
  return EndInPlace() && written;
}

std::string HandOffWriter::NextNameBeside() const {
  static unsigned long made = 0;
  return NameBeside(StemBeside(), ThisProcess(), ++made);
}

bool HandOffWriter::WaitsItsTurn(const std::function<bool()>& heldElsewhere) {
  for (int look = 1; heldElsewhere(); ++look) {
    if (look == kTurnLooks) return false;
    Pause(kTurnPauseMs);
  }
  return true;
}

}  // namespace study_data::system
