// The connection log: the session state, the lines each month log is owed,
// the marker that carries them across a crash, the recovery at start, the
// poll in its order and the last tries at exit. No window code: the main
// window hands it the listing of connections and shows what it answers.
//
// Lines go out in the order they happened, every file alike: a line that
// cannot be written now is owed, the ones after it wait behind it, and every
// poll tries them again. While a session is open the marker carries what is
// owed, so a crash loses none of it; a marker stands for an open session
// until its disconnect line is on file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log/ConnectionNames.h"
#include "log/Marker.h"
#include "log/LogFormat.h"
#include "log/StepErrors.h"
#include "vcl/SysUtils.h"

// What a window may ask the log of the session running now.
class IRunningSession {
 public:
  // The open session's month: the one its connect line went to.
  virtual bool RunningSessionMonth(TMonth& month) const = 0;

 protected:
  ~IRunningSession() = default;
};

// Errors: every public call runs all of its steps whatever the disk does
// (what cannot be written is owed), and hands its failures to the
// TStepErrors it is given, the first one kept for the caller to show. None
// raises.
class TConnectionLog final : public IRunningSession {
 public:
  enum class TChange { None, Opened, Closed };
  // What a poll did to the session, and the instant that stamped it.
  struct TPollResult {
    TChange Change = TChange::None;
    TDateTime At = 0;
  };
  // Lists the active connections; each one listed calls ConnectionListed.
  // An error out of it tells nothing about the link.
  using TListing = std::function<void()>;

  // At start: the session a marker left open is closed at its last
  // heartbeat. What cannot be written, or a marker that cannot be read, is
  // owed to the polls.
  void RecoverOpenSession(TStepErrors& errors);
  // One poll, in this order: the file steps owed from before (a marker
  // unread for too long given up, a marker the last heartbeat could not
  // write, what the logs are owed); then the listing, with nothing seen
  // yet; then, when the listing went through, the heartbeat and the session
  // opened or closed by what it saw, at the clock's present. A listing that
  // fails changes nothing.
  TPollResult Poll(const TListing& list, TStepErrors& errors);
  // The listing of the poll running now told of an active connection, by
  // its phone-book entry's name (RAS's szEntryName; empty where it has none).
  void ConnectionListed(std::string_view name = {});
  // The machine goes to sleep (WM_POWERBROADCAST): the pause up to the next
  // poll is a sleep, not a clock set forward.
  void MachineSleeps();
  // The folder is not this run's yet (another program holds its lock file):
  // every step that would write or read a log's or the marker's file fails
  // with `fault`, what it would write is owed, and the recovery waits.
  void WaitForFolder(const std::string& fault) { folderWait_ = fault; }
  // The folder is this run's now: the next poll recovers and writes what is owed.
  void FolderTaken();
  // The program closes: what is owed gets a last try, and what still fails
  // goes into the marker for the next start.
  void Exit(TStepErrors& errors);

  // A connect line was made by this run and its disconnect line not yet.
  bool SessionOpen() const { return sessionOpen_; }
  // A session closed, or an owed disconnect line went on file, since the
  // last call (the month figures need reading again).
  bool ClosedSinceAsked();
  bool RunningSessionMonth(TMonth& month) const override;
  // The open session's connect time and the last poll that saw it.
  bool RunningSession(TDateTime& start, TDateTime& lastPoll) const;
  // The last session this run closed: its connect and disconnect times.
  bool LastClosedSession(TDateTime& start, TDateTime& end) const;
  // Its connections: a session the clock split opens anew with the names
  // listed then.
  const TConnectionNames& LastClosedNames() const { return closedNames_; }
  // The connections that carried the open session (or, once it closed,
  // the last one closed).
  const TConnectionNames& SessionNames() const { return sessionNames_; }
  // The names the listing of the last poll told of, in its order.
  const TNames& ListedNames() const { return pollNames_; }
  // Something is owed to the logs or the marker.
  bool Owes() const;

 private:
  // The poll's steps before the listing.
  void CatchUp(TStepErrors& errors);
  // The poll's steps after it: the heartbeat and the change at `now`, made
  // whatever the disk does.
  TChange UpdateSessionLog(TDateTime now, TStepErrors& errors);
  // The open session's disconnect line, stamped `end`.
  void CloseSession(TDateTime end, TStepErrors& errors);
  // The open session ends at its last heartbeat, not at this poll: the polls
  // stopped for a while and the link is gone, or the wall clock jumped.
  // Keeps the pair's drift up to date.
  bool EndsAtLastBeat(TDateTime now, std::uint32_t tick);
  // Polls stopped longer than this (two missed and some) are a gap.
  static constexpr double kLongGapSeconds = 40;
  // The wall clock and the tick count apart by more than this between two
  // polls, or over the pair since its connect line: the clock was moved. A
  // time sync's few seconds stay inside.
  static constexpr double kClockJumpSeconds = 60;
  // The open pair's wall clock minus the time that passed, since its
  // connect line (a told sleep left out).
  long long drift_ = 0;  // milliseconds
  // The last poll whose listing went through: its wall clock and tick count.
  bool lastPollKnown_ = false;
  TDateTime lastPollAt_ = 0;
  std::uint32_t lastPollTick_ = 0;
  bool asleep_ = false;
  // A session closed and a new one opened by one poll (a clock jump).
  bool reopened_ = false;

  // The current poll has been told of at least one active connection.
  bool connectionSeen_ = false;
  TNames pollNames_;
  // The open session's connections: those of its connect line, then those
  // that joined later, for its disconnect line.
  TConnectionNames sessionNames_;
  bool sessionOpen_ = false;
  // Every read and write of a log or the marker goes through it, opened
  // and closed within one call.
  TTextFile logFile_;

  // A log line not on file yet, or the close of a marker's session.
  struct TOwed {
    TMarkerItem Item;
    // Read back from a marker: it may have gone on file after the marker
    // was written, and may stand anywhere in the log since; one read late
    // goes before the later lines in its log.
    bool Restored = false;
    // The close of the marker's own session, after what it carried.
    bool OwnClose = false;
  };
  // The connect line of the session whose marker carried what is owed from `at`.
  std::string OwnConnectAfter(std::vector<TOwed>::const_iterator at) const;

  void Owe(const std::string& fileName, const std::string& line);
  void WriteOwedLines();
  // Reads a marker (or the spare) into what is owed: its carried items,
  // then the close of its own session. Raises when it cannot be read.
  void TakeMarker(const char* name);
  void WriteMarker();
  // Again, where the last heartbeat could not write it for an open session.
  void WriteMarkerIfBehind();
  // The markers that could not be read at start, read now; raises while
  // one still cannot be.
  void ReadLateMarkers();
  bool MarkerUnread() const { return markerUnread_ || spareUnread_; }
  void DeleteSpare();
  // TakeMarker for the spare, its fault's code kept for the heartbeats that
  // find both markers unread (0: none met yet).
  void TakeSpare();
  long spareFault_ = 0;
  void CloseMarkedSession(const TMarkerItem& close);
  void RestoreLogReplacements();
  // A damaged marker was deleted, leaving a session open in the log: the
  // user is told once, by the error raised here.
  void RaiseDamagedMarker();
  std::string damaged_;
  std::string folderWait_;
  bool recoveryWaits_ = false;
  void RequireFolder() const;
  // The session of `connectStamp` (empty: the last connect line at or before
  // the heartbeat) left open in the log, with a later session's connect
  // line after it: `closingLine` goes before that one, whatever its stamp.
  // False, with nothing written, for a session a disconnect line closed.
  bool CloseBeforeLaterSession(const std::string& fileName, const std::string& connectLine, TDateTime beat,
                               const std::string& closingLine);
  bool ClosedInLaterMonth(TMonth from, TMonth until);
  // The close of a session from an earlier month's log goes before the
  // first session line of this one, or at its end.
  void CloseFirstInLog(const std::string& fileName, const std::string& closingLine);
  void FlushToDisk(const std::string& fileName);
  // Writes a line carried by a marker where it belongs in the order the
  // lines were written: after the one carried before it; the first, after
  // its run's last line on file, before the lines of later runs (this run's
  // written while the marker was unread; a later session's connect line
  // after an unclosed one, for a close). Never by its stamp.
  // `ownConnect`: the connect line of the marker's own session.
  void PutInPlace(const std::string& fileName, const std::string& line, const std::string& ownConnect);
  // The marker's carried line put in place last, and its log.
  std::string placedFile_, placedLine_;
  // Per log, the first line this run wrote while a marker was unread.
  std::vector<std::pair<std::string, std::string>> laterLines_;

  std::vector<TOwed> owed_;
  // The marker could not be read at start. It is read before anything else
  // goes on file, and not replaced until then; after a few polls the lines
  // behind it get their turn, and it is read at every poll still, its
  // session's close then going in its place before them.
  bool markerUnread_ = false;
  // The same for the spare marker, which this run writes in place of the
  // marker while that is unread; read at start after the marker, as its
  // session came later. It goes once this run's marker holds what it did,
  // or all of it is on file.
  bool spareUnread_ = false;
  bool spareOnDisk_ = false;
  bool markerBlocks_ = false;
  int markerTries_ = 0;
  // The marker's session is closed but something is still owed: the marker
  // goes once all of it is on file.
  bool markerDeleteOwed_ = false;
  // The open session's connect stamp and month key ("stamp - key"), kept as
  // the marker's second line so a connect line owed at a crash is written
  // by the next start.
  TMarkerLine sessionStart_;
  // The last heartbeat line, and whether the marker holds it.
  TMarkerLine beatLine_;
  // The same two moments as times, for the cycle's running figure.
  TDateTime sessionStartTime_ = 0;
  TDateTime closedStart_ = 0, closedEnd_ = 0;  // the last session closed, if any
  TConnectionNames closedNames_;
  bool closedOne_ = false;
  TDateTime beatTime_ = 0;
  bool markerBehind_ = false;
  bool sessionWasOpen_ = false;
  bool closeWrittenLate_ = false;
};

// Appends a line on a line of its own, creating the file when it is missing:
// when the file's last line is already this line it is not written again
// (only flushed); when the file does not end with a line break one is put
// first. With `anywhere`, neither is a line the file holds at any place. A
// file that is not there is created; one that is there is never cut, even
// when it could not be looked up a moment before. Raises EInOutError.
void AppendLineOnce(TTextFile& file, const std::string& fileName, const std::string& line, bool anywhere = false);
