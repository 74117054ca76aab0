/*
 * Builds each CSV table as one string in memory through Table, which puts a comma before every
 * field but a row's first and ends rows with CRLF. UsageCsvTables writes the items table, then
 * fills five per-item tables in a single pass over the series, then open borrows and server
 * events, returning (name, text) pairs in the order UsageCsvNames gives. An item's naming columns
 * are rendered once per series and spliced into its rows as ready-made cells.
 */
#include "usage/UsageCsv.h"

#include "usage/UsageJson.h"
#include "usage/UsageText.h"

namespace zor::usage {
namespace {

class Table {
 public:
  // rows, rowBytes: about how many and how long, so the text is made once rather than grown.
  explicit Table(const char* header, std::size_t rows = 0, std::size_t rowBytes = 0) {
    // Header, 2 bytes of CRLF, then the estimated rows; a wrong estimate only means the string
    // grows later.
    text_.reserve(std::char_traits<char>::length(header) + 2 + rows * rowBytes);
    text_ += header;
    text_ += "\r\n";
  }
  Table& operator<<(std::string_view field) {
    Next();
    AppendCsvField(text_, field);
    return *this;
  }
  // Numbers need no quotes.
  Table& operator<<(std::int64_t value) {
    Next();
    AppendInt(text_, value);
    return *this;
  }
  Table& Number(double value, int decimals) {
    Next();
    AppendNumber(text_, value, decimals);
    return *this;
  }
  // Fields that are CSV text already (one or more).
  Table& Cells(std::string_view cells) {
    Next();
    text_ += cells;
    return *this;
  }
  void End() {
    text_ += "\r\n";
    lineStart_ = true;
  }
  // Rvalue-qualified, so the text is moved out with std::move(t).Text() and the table is spent.
  std::string Text() && { return std::move(text_); }

 private:
  // lineStart_ is set by the constructor and End, so the first field of each row gets no comma.
  void Next() {
    if (!lineStart_) text_.push_back(',');
    lineStart_ = false;
  }

  std::string text_;
  bool lineStart_ = true;
};

// The columns that name an item in every table.
Table& Item(Table& t, const UsageSeries& s) {
  // These five columns must stay in the order kItemHeader names them.
  return t << s.bundle << (s.pool ? "pool" : "packet") << (s.module ? "module" : "system")
           << std::int64_t{s.number} << s.name;
}

// The same as CSV text, made once for the many rows of an item.
std::string ItemCells(const UsageSeries& s) {
  // With an empty header the text starts with CRLF and then the fields, e.g. "\r\nA,pool,...";
  // dropping two bytes leaves "A,pool,..." with no row end, since End is never called.
  Table t("");
  Item(t, s);
  std::string text = std::move(t).Text();
  return text.substr(2);  // behind the empty header's line end
}

constexpr const char* kItemHeader = "bundle,packet_kind,kind,number,name";

}  // namespace

std::vector<std::pair<std::string, std::string>> UsageCsvTables(const UsageFigures& f) {
  const bool utc = f.head.utc;
  std::vector<std::pair<std::string, std::string>> out;

  // The temporary header string lives to the end of this statement, and the constructor copies it
  // into the table first.
  Table items((std::string(kItemHeader) +
               ",capacity,peak,peak_at,seconds_at_peak,mean,p95,seconds_at_capacity,sessions,"
               "open_at_end,closed_by_server,over_midnight,hold_median_s,hold_p90_s,"
               "hold_longest_s,denials,denials_at_capacity,episodes,episode_seconds,borrow_limit,"
               "borrow_peak,borrows,borrow_denials,borrows_expired")
                  .c_str());
  for (const UsageSeries& s : f.series) {
    Item(items, s) << std::int64_t{s.capacity} << std::int64_t{s.peak}
                   << (s.peakAt >= 0 ? FormatTime(s.peakAt, utc) : std::string())
                   << s.secondsAtPeak;
    items.Number(s.mean, 4) << std::int64_t{s.p95} << s.secondsAtCapacity
                            << static_cast<std::int64_t>(s.sessions)
                            << static_cast<std::int64_t>(s.openAtEnd)
                            << static_cast<std::int64_t>(s.closedByServer)
                            << static_cast<std::int64_t>(s.overMidnight) << s.holdMedian
                            << s.holdP90 << s.holdLongest << static_cast<std::int64_t>(s.denials)
                            << static_cast<std::int64_t>(s.denialsAtCapacity)
                            << static_cast<std::int64_t>(s.episodeCount) << s.episodeSeconds
                            << std::int64_t{s.borrowLimit} << std::int64_t{s.borrowPeak}
                            << static_cast<std::int64_t>(s.borrows)
                            << static_cast<std::int64_t>(s.borrowDenials)
                            << static_cast<std::int64_t>(s.borrowsExpired);
    items.End();
  }
  out.emplace_back("items.csv", std::move(items).Text());

  // The rows the large tables come to, and about how long: an item's cells take some 40 bytes.
  std::size_t levelRows = 0, bucketRows = 0;
  for (const UsageSeries& s : f.series) {
    levelRows += s.secondsAtLevel.size();
    bucketRows += s.buckets.size();
  }
  Table levels((std::string(kItemHeader) + ",in_use,seconds").c_str(), levelRows, 64);
  Table timeline((std::string(kItemHeader) +
                  ",bucket_start,max_in_use,mean_in_use,capacity,borrowed,borrow_limit")
                     .c_str(),
                 bucketRows, 96);
  Table heat((std::string(kItemHeader) + ",weekday,hour,max_in_use,mean_in_use").c_str(),
             f.series.size() * kHeatCells, 72);
  Table denials((std::string(kItemHeader) + ",hour,denials").c_str());
  Table episodes(
      (std::string(kItemHeader) + ",start,end,seconds,open,last_taker,holders,denials").c_str());
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Every item has the same steps.
  std::vector<std::string> stepTimes;
  // stepTimes holds each bucket's start time, formatted and quoted once and reused by every item;
  // it grows to the longest bucket list met so far.
  for (const UsageSeries& s : f.series) {
    const std::string item = ItemCells(s);
    if (stepTimes.size() < s.buckets.size()) {
      for (std::size_t b = stepTimes.size(); b < s.buckets.size(); ++b) {
        // Bucket b starts at from + b × bucketSeconds: from 1000, width 60, b 3 gives 1180.
        stepTimes.push_back(CsvField(
            FormatTime(f.head.from + static_cast<std::int64_t>(b) * f.bucketSeconds, utc)));
      }
    }
    for (std::size_t level = 0; level < s.secondsAtLevel.size(); ++level) {
      levels.Cells(item) << static_cast<std::int64_t>(level) << s.secondsAtLevel[level];
      levels.End();
    }
    for (std::size_t b = 0; b < s.buckets.size(); ++b) {
      const UsageBucket& u = s.buckets[b];
      (timeline.Cells(item).Cells(stepTimes[b]) << std::int64_t{u.maxInUse}).Number(u.meanInUse, 4)
          << std::int64_t{u.capacity} << std::int64_t{u.borrowed} << std::int64_t{u.borrowLimit};
      timeline.End();
    }
    for (std::size_t c = 0; c < kHeatCells; ++c) {
      // Cells with no seconds of the period are left out for every item; c 50 gives Tue, hour 2.
      if (f.heatCoverage[c] == 0) continue;
      (heat.Cells(item) << kWeekdays[c / 24] << static_cast<std::int64_t>(c % 24)
                        << std::int64_t{s.heatMax[c]})
          .Number(s.heatMean[c], 4);
      heat.End();
    }
    for (std::size_t hour = 0; hour < 24; ++hour) {
      // Only hours with denials get a row, so the table is sparse.
      if (s.denialsByHour[hour] == 0) continue;
      denials.Cells(item) << static_cast<std::int64_t>(hour) << std::int64_t{s.denialsByHour[hour]};
      denials.End();
    }
    for (const UsageEpisode& e : s.episodes) {
      std::string holders;
      // All holders go into one field, separated by single spaces.
      for (const std::string& user : e.holders) holders += (holders.empty() ? "" : " ") + user;
      episodes.Cells(item) << FormatTime(e.start, utc) << FormatTime(e.end, utc) << e.end - e.start
                           << (e.open ? "open" : "") << e.lastTaker << holders
                           << std::int64_t{e.denials};
      episodes.End();
    }
  }
  out.emplace_back("load-duration.csv", std::move(levels).Text());
  out.emplace_back("timeline.csv", std::move(timeline).Text());
  out.emplace_back("heatmap.csv", std::move(heat).Text());
  out.emplace_back("denials.csv", std::move(denials).Text());
  out.emplace_back("episodes.csv", std::move(episodes).Text());

  // Rows sized at 96 bytes each for the reserve.
  Table borrows("user,computer,bundle,item,log_source,since,age_seconds,until",
                f.openBorrows.size(), 96);
  for (const UsageOpenBorrow& b : f.openBorrows) {
    borrows << b.user << b.computer << b.bundle << b.item << std::int64_t{b.source}
            << FormatTime(b.since, utc) << b.age
            << (b.until >= 0 ? FormatTime(b.until, utc) : std::string());
    borrows.End();
  }
  out.emplace_back("open-borrows.csv", std::move(borrows).Text());

  Table events("time,log_source,action,name", f.serverEvents.size(), 48);
  for (const UsageServerEvent& e : f.serverEvents) {
    // The action goes out both as its code and as the name ServerEventName gives it.
    events << FormatTime(e.time, utc) << std::int64_t{e.source} << std::int64_t{e.action}
           << ServerEventName(e.action);
    events.End();
  }
  out.emplace_back("server-events.csv", std::move(events).Text());
  return out;
}

const std::vector<std::string>& UsageCsvNames() {
  // Must list the same names, in the same order, as UsageCsvTables adds them.
  static const std::vector<std::string> kNames = {
      "items.csv",   "load-duration.csv", "timeline.csv",     "heatmap.csv",
      "denials.csv", "episodes.csv",      "open-borrows.csv", "server-events.csv"};
  return kNames;
}

}  // namespace zor::usage
