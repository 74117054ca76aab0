/*
 * Builds one self-contained HTML page from a UsageFigures, with inline CSS, SVG charts, tables and
 * a small tooltip script. UsageHtml writes the page head and then calls Head, Overview, one Item
 * block per series (holding Timeline, LoadDuration, HeatMap and Episodes), Swimlane, Denials and
 * Borrows, in that order. Each of these appends to the same string o, passed by reference. The
 * charts share Columns, which folds the buckets into a bounded number of columns, and StepPath,
 * which draws step lines. The timeline also writes its column values into data- attributes, and
 * the script reads them back on mouse move.
 */
#include "usage/UsageHtml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "serverdata/LogActions.h"
#include "usage/UsageJson.h"
#include "usage/UsageText.h"

namespace zor::usage {
namespace {

// The most rows a table of the page shows: more than a person reads. The CSV tables are whole.
constexpr std::size_t kPageRows = 300;

// Behind a table cut at kPageRows: how many rows there are and where all of them are.
std::string RowsLeftOut(std::size_t rows, const char* table) {
  // For example, 450 rows and "items.csv" give "Only the first 300 of 450 are shown here; all of
  // them are in items.csv." Callers add this only when the count is above kPageRows.
  return "<p class='muted'>Only the first " + std::to_string(kPageRows) + " of " +
         std::to_string(rows) + " are shown here; all of them are in " + table + ".</p>";
}

// The class names here (tl, ldc, bor, lim, hm, kpi, note bad, bar) match the markup the chart and
// table functions emit. The custom properties --use, --mean and --cap colour both the SVG strokes
// and the legend swatches, so one change here moves both. #tip stays hidden until the script shows
// it.
const char kStyle[] = R"(
:root{--ink:#1d2733;--muted:#5b6877;--line:#d9dee5;--bg:#f5f7fa;--card:#fff;--use:#2563eb;
--cap:#dc2626;--mean:#93c5fd;--ok:#15803d;--warn:#b45309}
*{box-sizing:border-box}body{margin:0;font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,
"DejaVu Sans",sans-serif;color:var(--ink);background:var(--bg)}
header{background:#14213d;color:#fff;padding:18px 28px}header h1{margin:0 0 4px;font-size:22px}
header .sub{color:#c9d3e0}main{padding:18px 28px;max-width:1400px}
section{background:var(--card);border:1px solid var(--line);border-radius:8px;padding:14px 18px;
margin:0 0 16px}h2{font-size:17px;margin:0 0 10px}h3{font-size:15px;margin:0}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
td,th{padding:3px 7px;font-size:13px;border-bottom:1px solid var(--line);text-align:right;white-space:nowrap}
th{background:#eef2f7;font-weight:600}td.l,th.l{text-align:left}.facts td{text-align:left}
.facts th{text-align:left;background:none;color:var(--muted);font-weight:500}
.note{padding:8px 12px;border-radius:6px;margin:8px 0;background:#fff7e6;border:1px solid #f5d08a}
.note.bad{background:#fdecec;border-color:#f3b1b1}.muted{color:var(--muted)}
.kpis{display:flex;flex-wrap:wrap;gap:10px;margin:8px 0}.kpi{border:1px solid var(--line);
border-radius:6px;padding:6px 10px;min-width:110px}.kpi b{display:block;font-size:18px}
.kpi span{color:var(--muted);font-size:12px}details{border-top:1px solid var(--line);padding:10px 0}
summary{cursor:pointer;font-weight:600}.charts{display:flex;flex-wrap:wrap;gap:14px;margin-top:8px}
svg{background:#fff}svg text{font:11px system-ui,"DejaVu Sans",sans-serif;fill:var(--muted)}
.tl .use{fill:none;stroke:var(--use);stroke-width:1.5}.tl .cap{fill:none;stroke:var(--cap);
stroke-width:1.5;stroke-dasharray:5 3}.tl .mean{fill:var(--mean);opacity:.55}.grid{stroke:#edf0f4}
.axis{stroke:#9aa5b1}.ldc{fill:none;stroke:var(--use);stroke-width:2}.bor{fill:none;stroke:#7c3aed;
stroke-width:1.5}.lim{fill:none;stroke:#7c3aed;stroke-dasharray:4 3;opacity:.7}
#tip{position:fixed;pointer-events:none;background:#14213d;color:#fff;padding:4px 8px;
border-radius:4px;font-size:12px;display:none;z-index:9}.legend i{display:inline-block;width:14px;
height:3px;margin:0 4px 3px 10px;vertical-align:middle}.hm td{width:22px;height:16px;padding:0;
border:1px solid #fff}.hm th{font-weight:400;font-size:11px;background:none;padding:0 3px}
.bar{display:inline-block;height:10px;background:var(--use);vertical-align:middle;border-radius:2px}
)";

// For each svg.tl, the script splits data-max, data-mean and data-cap on commas and data-times on
// '|', as Timeline writes them. It scales the pointer position by viewBox width over drawn width,
// subtracts x0 and picks column floor(x / w * count). For example, x = 404 with w = 808 and 400
// columns gives column 200. Body starts with data-usage-ready='no', and the last statement sets it
// to 'ok' once every handler is attached.
const char kScript[] = R"(
(function(){var tip=document.getElementById('tip');
function show(e,t){tip.textContent=t;tip.style.display='block';tip.style.left=(e.clientX+12)+'px';
tip.style.top=(e.clientY+12)+'px';}
document.querySelectorAll('svg.tl').forEach(function(s){var max=s.dataset.max.split(','),
mean=s.dataset.mean.split(','),cap=s.dataset.cap.split(','),times=s.dataset.times.split('|'),
x0=+s.dataset.x0,w=+s.dataset.w;s.addEventListener('mousemove',function(e){
var r=s.getBoundingClientRect(),x=(e.clientX-r.left)*(s.viewBox.baseVal.width/r.width)-x0;
var i=Math.floor(x/w*max.length);if(i<0||i>=max.length){tip.style.display='none';return;}
var lbl=times[Math.min(times.length-1,Math.floor(i*times.length/max.length))];
show(e,lbl+' \u2014 in use max '+max[i]+', mean '+mean[i]+', capacity '+cap[i]);});
s.addEventListener('mouseleave',function(){tip.style.display='none';});});
document.querySelectorAll('[data-tip]').forEach(function(n){n.addEventListener('mousemove',
function(e){show(e,n.dataset.tip);});n.addEventListener('mouseleave',function(){
tip.style.display='none';});});
document.body.dataset.usageReady='ok';})();
)";

// All SVG coordinates and table figures go through here; one decimal unless stated otherwise.
std::string Num(double v, int decimals = 1) {
  return FormatNumber(v, decimals);
}
std::string Int(std::int64_t v) {
  return std::to_string(v);
}
// For example, 5400 seconds gives 1.5 before formatting.
std::string Hours(std::int64_t seconds) {
  return Num(static_cast<double>(seconds) / 3600.0, 1);
}

std::string ItemTitle(const UsageSeries& s) {
  // An unnamed series falls back to its kind and number, e.g. a module numbered 7 reads "Module
  // 7".
  std::string title =
      s.name.empty() ? std::string(s.module ? "Module " : "System ") + Int(s.number) : s.name;
  return title;
}

std::string BundleText(const UsageSeries& s) {
  // An empty bundle reads "Default bundle", and a pool gets " (pool)" after it.
  std::string text = s.bundle.empty() ? "Default bundle" : s.bundle;
  if (s.pool) text += " (pool)";
  return text;
}

// Time labels under a chart of the period: about `count` of them.
void TimeAxis(std::string& o, const UsageFigures& f, double x0, double w, double y, int count) {
  // The length of the period in seconds; labels are spaced evenly over it.
  const std::int64_t span = f.head.end - f.head.from;
  // Dates only from three days on: then no more labels than days, so none repeats.
  if (span > 3 * 86400) count = static_cast<int>(std::min<std::int64_t>(count, span / 86400));
  // The loop runs count + 1 times, so both ends of the axis get a label. Callers pass 3, 6 or 8,
  // and the cap above never takes count below 3, so the division below never sees zero. For
  // example, 4 days with count 8 gives 4 labels.
  for (int i = 0; i <= count; ++i) {
    const double x = x0 + w * i / count;
    // The multiplication comes before the integer division, so the times stay evenly spread
    // instead of rounding down to whole steps.
    const std::int64_t t = f.head.from + span * i / count;
    std::string text = FormatTime(t, f.head.utc);
    // Long periods keep the first ten characters of the formatted time; shorter ones keep
    // characters 5 through 15.
    text = span > 3 * 86400 ? text.substr(0, 10) : text.substr(5, 11);
    // The end labels are anchored inward so that they stay inside the chart.
    const char* anchor = i == 0 ? "start" : i == count ? "end" : "middle";
    o += "<line class='grid' x1='" + Num(x) + "' x2='" + Num(x) + "' y1='10' y2='" + Num(y - 14) +
         "'/><text x='" + Num(x) + "' y='" + Num(y) + "' text-anchor='" + anchor + "'>" + text +
         "</text>";
  }
}

// A step line through one value per column: a step only where the value changes.
class StepPath {
 public:
  // The first call moves to (x0, y). Later calls add a horizontal run to x0 and a vertical move
  // only when y differs, so equal neighbours merge into one run. For example, ys 5, 5, 8 over
  // columns 10 wide from 0 give "M0 5", then "H20V8", and Finish appends "H30".
  void Add(double x0, double x1, double y) {
    if (path_.empty()) {
      path_ = "M" + Num(x0) + " " + Num(y);
    } else if (y != y_) {
      path_ += "H" + Num(x0) + "V" + Num(y);
    }
    y_ = y;
    x_ = x1;
  }
  // With no columns added, "M0 0" keeps the d attribute non-empty; otherwise the last run is
  // closed at the right edge of the last column.
  std::string Finish() const { return path_.empty() ? "M0 0" : path_ + "H" + Num(x_); }

 private:
  std::string path_;
  double y_ = 0;
  double x_ = 0;
};

// The buckets drawn as at most `columns` columns: the most in use, the mean, the capacity.
struct Column {
  std::int32_t maxInUse = 0;
  double meanInUse = 0;
  std::int32_t capacity = 0;
  std::int32_t borrowed = 0;
  std::int32_t borrowLimit = 0;
};

// perColumn is the ceiling of buckets over columns, at least 1, and is returned for the caller's
// time labels. For example, 1000 buckets over 400 columns gives perColumn 3 and 334 columns, the
// last holding one bucket. No buckets gives an empty result.
std::vector<Column> Columns(const UsageSeries& s, std::size_t columns, std::size_t& perColumn) {
  perColumn = std::max<std::size_t>(1, (s.buckets.size() + columns - 1) / columns);
  std::vector<Column> out;
  for (std::size_t i = 0; i < s.buckets.size(); i += perColumn) {
    Column c;
    const std::size_t stop = std::min(s.buckets.size(), i + perColumn);
    for (std::size_t k = i; k < stop; ++k) {
      const UsageBucket& b = s.buckets[k];
      c.maxInUse = std::max(c.maxInUse, b.maxInUse);
      // Each bucket's mean is divided by the size of this column's run, so a short last run is
      // averaged over its own count. For example, means 1, 2 and 3 give 2.
      c.meanInUse += b.meanInUse / static_cast<double>(stop - i);
      c.capacity = std::max(c.capacity, b.capacity);
      c.borrowed = std::max(c.borrowed, b.borrowed);
      c.borrowLimit = std::max(c.borrowLimit, b.borrowLimit);
    }
    out.push_back(c);
  }
  return out;
}

// The step chart of seats in use (max and mean per column) against capacity.
void Timeline(std::string& o, const UsageFigures& f, const UsageSeries& s) {
  // The plot area starts at x0 = 40 and is w = 808 wide and h = 184 high; the margins hold the
  // value labels and the time axis.
  const double W = 860, H = 230, x0 = 40, y0 = 12, w = W - x0 - 12, h = H - y0 - 34;
  std::size_t perColumn = 1;
  const std::vector<Column> columns = Columns(s, 400, perColumn);
  // n is at least 1, so X never divides by zero when there are no buckets.
  const std::size_t n = std::max<std::size_t>(1, columns.size());
  // top is the larger of peak and capacityMax, at least 1. It is then raised by a tenth, at least
  // 1, so the top line does not touch the frame. For example, capacity 25 gives 27 and peak 3
  // gives 4.
  int top = std::max({1, s.peak, s.capacityMax});
  top = top + std::max(1, top / 10);
  auto X = [&](std::size_t i) { return x0 + w * static_cast<double>(i) / static_cast<double>(n); };
  auto Y = [&](double v) { return y0 + h - h * v / top; };
  std::string maxes, means, caps, times;
  // The four lists stay parallel, one entry per column, which is what the script's index lookup
  // relies on.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) {
      maxes += ',';
      means += ',';
      caps += ',';
      times += '|';
    }
    maxes += Int(columns[i].maxInUse);
    means += Num(columns[i].meanInUse, 2);
    caps += Int(columns[i].capacity);
    // The label is the start of the column's first bucket. For example, perColumn 3 with
    // 300-second buckets puts column 10 at from + 9000.
    times += FormatTime(f.head.from + static_cast<std::int64_t>(i * perColumn) * f.bucketSeconds,
                        f.head.utc)
                 .substr(0, 16);
  }
  // data-x0 and data-w are written without decimals and must describe the same plot area that X
  // uses, or the tooltip picks the wrong column.
  o += "<svg class='tl' role='img' width='" + Num(W, 0) + "' height='" + Num(H, 0) +
       "' viewBox='0 0 " + Num(W, 0) + " " + Num(H, 0) + "' data-x0='" + Num(x0, 0) + "' data-w='" +
       Num(w, 0) + "' data-max='" + maxes + "' data-mean='" + means + "' data-cap='" + caps +
       "' data-times='" + EscapeHtml(times) + "'>";
  // Five gridlines, at 0, ¼, ½, ¾ and all of top.
  for (int k = 0; k <= 4; ++k) {
    const double v = top * k / 4.0;
    o += "<line class='grid' x1='" + Num(x0) + "' x2='" + Num(x0 + w) + "' y1='" + Num(Y(v)) +
         "' y2='" + Num(Y(v)) + "'/><text x='" + Num(x0 - 6) + "' y='" + Num(Y(v) + 4) +
         "' text-anchor='end'>" + Num(v, 0) + "</text>";
  }
  TimeAxis(o, f, x0, w, H - 6, 6);
  StepPath mean, use, cap;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // All three lines share X, so their steps line up column by column.
    mean.Add(X(i), X(i + 1), Y(columns[i].meanInUse));
    use.Add(X(i), X(i + 1), Y(columns[i].maxInUse));
    cap.Add(X(i), X(i + 1), Y(columns[i].capacity));
  }
  // The mean path is closed down to the baseline and back to x0, so it fills as an area. It is
  // emitted first, so capacity and then the most-in-use line draw over it.
  o += "<path class='mean' d='" + mean.Finish() + "V" + Num(Y(0)) + "H" + Num(x0) +
       "Z'/><path class='cap' d='" + cap.Finish() + "'/><path class='use' d='" + use.Finish() +
       "'/>";
  o += "<line class='axis' x1='" + Num(x0) + "' x2='" + Num(x0 + w) + "' y1='" + Num(Y(0)) +
       "' y2='" + Num(Y(0)) + "'/></svg>";
}

// The load-duration curve: the share of the period with at least n seats in use.
void LoadDuration(std::string& o, const UsageFigures& f, const UsageSeries& s) {
  // The same vertical scale as Timeline, so the two charts sit side by side at equal heights.
  const double W = 300, H = 230, x0 = 34, y0 = 12, w = W - x0 - 10, h = H - y0 - 34;
  const double period = static_cast<double>(f.head.end - f.head.from);
  int top = std::max({1, s.peak, s.capacityMax});
  top = top + std::max(1, top / 10);
  auto Y = [&](double v) { return y0 + h - h * v / top; };
  o += "<svg width='300' height='230' viewBox='0 0 300 230' role='img'>";
  for (int k = 0; k <= 4; ++k) {
    const double v = top * k / 4.0;
    o += "<line class='grid' x1='" + Num(x0) + "' x2='" + Num(x0 + w) + "' y1='" + Num(Y(v)) +
         "' y2='" + Num(Y(v)) + "'/><text x='" + Num(x0 - 5) + "' y='" + Num(Y(v) + 4) +
         "' text-anchor='end'>" + Num(v, 0) + "</text>";
  }
  for (int k = 0; k <= 4; ++k) {
    o += "<text x='" + Num(x0 + w * k / 4) + "' y='" + Num(H - 18) + "' text-anchor='middle'>" +
         Int(25 * k) + "%</text>";
  }
  o += "<text x='" + Num(x0 + w / 2) + "' y='" + Num(H - 4) +
       "' text-anchor='middle'>share of the period at or above</text>";
  // The curve starts at the left edge at the height of the peak.
  std::string path = "M" + Num(x0) + " " + Num(Y(s.peak));
  double share = 0;
  // Levels are walked from the highest index down to 1. share accumulates the fraction of the
  // period spent at that level or above, and each step runs right to share and drops one level.
  // For example, in a 100-second period with 10 s at level 2 and 30 s at level 1: right to 0.1w,
  // down to 1, right to 0.4w, down to 0. Level 0 is never added.
  for (std::size_t level = s.secondsAtLevel.size(); level-- > 1;) {
    // Each step adds this level's seconds as a fraction of the whole period.
    share += static_cast<double>(s.secondsAtLevel[level]) / period;
    path +=
        " H" + Num(x0 + w * std::min(1.0, share)) + " V" + Num(Y(static_cast<double>(level - 1)));
  }
  // The rest of the width lies at zero.
  path += " H" + Num(x0 + w);
  // The capacity line is drawn only for a positive capacity.
  if (s.capacity > 0) {
    o += "<line class='axis' style='stroke:var(--cap);stroke-dasharray:5 3' x1='" + Num(x0) +
         "' x2='" + Num(x0 + w) + "' y1='" + Num(Y(s.capacity)) + "' y2='" + Num(Y(s.capacity)) +
         "'/>";
  }
  o += "<path class='ldc' d='" + path + "'/></svg>";
}

// Blends linearly from a pale colour at 0 to a dark blue at 1, after clamping; NaN and infinity
// count as 0. For example, 0.5 gives (134, 155, 215), which is #869bd7.
std::string HeatColour(double share) {
  share = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
  const int r = static_cast<int>(239 - (239 - 30) * share);
  const int g = static_cast<int>(246 - (246 - 64) * share);
  const int b = static_cast<int>(255 - (255 - 175) * share);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", r, g, b);
  return buffer;
}

// Hour × weekday, Monday first: the mean seats in use, the most at once in the read-out.
void HeatMap(std::string& o, const UsageFigures& f, const UsageSeries& s) {
  // Sunday is index 0 here, matching the day index used into the 168-cell arrays.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Cells are coloured against the larger of capacityMax and peak, at least 1, so a full colour
  // means the mean reached that level.
  const double scale =
      std::max({1.0, static_cast<double>(s.capacityMax), static_cast<double>(s.peak)});
  o += "<table class='hm'><tr><th></th>";
  for (int hour = 0; hour < 24; ++hour)
    o += "<th>" + std::string(hour % 3 == 0 ? Int(hour) : "") + "</th>";
  o += "</tr>";
  for (int row = 0; row < 7; ++row) {
    // Rows 0–5 map to days 1–6 and row 6 maps to day 0, which puts Monday first and Sunday last.
    const int day = (row + 1) % 7;
    o += "<tr><th>" + std::string(kDays[day]) + "</th>";
    for (int hour = 0; hour < 24; ++hour) {
      // One cell per weekday and hour. heatCoverage is shared by every series, while heatMean and
      // heatMax belong to this one.
      const std::size_t c = static_cast<std::size_t>(day * 24 + hour);
      // An hour that never falls in the period is drawn grey rather than as zero use.
      if (f.heatCoverage[c] == 0) {
        o += "<td style='background:#e5e7eb' data-tip='" + std::string(kDays[day]) + " " +
             Int(hour) + ":00 \u2014 not in the period'></td>";
        continue;
      }
      o += "<td style='background:" + HeatColour(s.heatMean[c] / scale) + "' data-tip='" +
           kDays[day] + " " + Int(hour) + ":00 \u2014 mean " + Num(s.heatMean[c], 2) + ", max " +
           Int(s.heatMax[c]) + "'></td>";
    }
    o += "</tr>";
  }
  o += "</table>";
}

void BorrowChart(std::string& o, const UsageFigures& f, const UsageSeries& s) {
  // Kept small: the borrow chart is one of many laid side by side in the ledger.
  const double W = 420, H = 150, x0 = 30, y0 = 10, w = W - x0 - 10, h = H - y0 - 30;
  std::size_t perColumn = 1;
  // Only 200 columns here, because the chart is under half the timeline's width.
  const std::vector<Column> columns = Columns(s, 200, perColumn);
  const std::size_t n = std::max<std::size_t>(1, columns.size());
  int top = std::max({1, s.borrowPeak, s.borrowLimit});
  // Per-column limits count too, so a limit that changed during the period still fits the scale.
  for (const Column& c : columns) top = std::max(top, c.borrowLimit);
  top += std::max(1, top / 10);
  auto X = [&](std::size_t i) { return x0 + w * static_cast<double>(i) / static_cast<double>(n); };
  auto Y = [&](double v) { return y0 + h - h * v / top; };
  o += "<svg width='420' height='150' viewBox='0 0 420 150' role='img'>";
  // Only the top and zero are labelled on this small chart.
  o += "<text x='" + Num(x0 - 4) + "' y='" + Num(Y(top) + 4) + "' text-anchor='end'>" + Int(top) +
       "</text><text x='" + Num(x0 - 4) + "' y='" + Num(Y(0) + 4) + "' text-anchor='end'>0</text>";
  TimeAxis(o, f, x0, w, H - 4, 3);
  StepPath bor, lim;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    bor.Add(X(i), X(i + 1), Y(columns[i].borrowed));
    lim.Add(X(i), X(i + 1), Y(columns[i].borrowLimit));
  }
  // The limit is emitted first so that the borrowed line draws over it.
  o += "<path class='lim' d='" + lim.Finish() + "'/><path class='bor' d='" + bor.Finish() +
       "'/></svg>";
}

// One lane per log source with a mark at every server event.
void Swimlane(std::string& o, const UsageFigures& f) {
  // Two lanes 34 high plus 30 for the time axis give H = 98.
  const double W = 1100, x0 = 90, w = W - x0 - 16, lane = 34;
  const double H = 2 * lane + 30;
  const double span = static_cast<double>(f.head.end - f.head.from);
  o += "<svg width='1100' height='" + Num(H, 0) + "' viewBox='0 0 1100 " + Num(H, 0) +
       "' role='img'>";
  static const char* const kLanes[] = {"Primary", "Standby"};
  for (int l = 0; l < 2; ++l) {
    const double y = 8 + lane * l;
    o += "<rect x='" + Num(x0) + "' y='" + Num(y) + "' width='" + Num(w) + "' height='" +
         Num(lane - 8) + "' fill='#f3f5f8'/><text x='" + Num(x0 - 8) + "' y='" + Num(y + lane / 2) +
         "' text-anchor='end'>" + kLanes[l] + "</text>";
  }
  TimeAxis(o, f, x0, w, H - 4, 8);
  for (const UsageServerEvent& e : f.serverEvents) {
    // Events are placed in proportion to their time within the period.
    const double x = x0 + w * static_cast<double>(e.time - f.head.from) / span;
    // Source 2 goes to the second lane, labelled Standby; any other source goes to Primary.
    const double y = 8 + lane * (e.source == 2 ? 1 : 0);
    // These colours must match the legend written at the end of this function.
    const char* colour = e.action == kActionStart           ? "#15803d"
                         : e.action == kActionStandbyActive ? "#ea580c"
                         : e.action == kActionStop          ? "#dc2626"
                         : e.action == kActionUpdate        ? "#7c3aed"
                                                            : "#64748b";
    // Synchronisations are drawn thin and short, so frequent ones do not hide the other marks.
    const bool small = e.action == kActionSynchronize;
    o += "<rect x='" + Num(x - (small ? 0.75 : 2)) + "' y='" + Num(y + (small ? 8 : 2)) +
         "' width='" + (small ? "1.5" : "4") + "' height='" + Num(lane - (small ? 24 : 12)) +
         "' fill='" + colour + "' data-tip='" + FormatTime(e.time, f.head.utc) + " " +
         ServerEventName(e.action) + "'><title>" + FormatTime(e.time, f.head.utc) + " " +
         ServerEventName(e.action) + "</title></rect>";
  }
  o += "</svg><div class='legend muted'><i style='background:#15803d'></i>start<i "
       "style='background:#ea580c'></i>standby active<i style='background:#dc2626'></i>stop<i "
       "style='background:#7c3aed'></i>update<i style='background:#64748b'></i>synchronise</div>";
}

// A line's TABs made visible, so that a person sees where its fields begin.
std::string ShowTabs(std::string text) {
  // This runs on text that is already escaped, so the inserted markup is kept as markup. Each pass
  // searches from the start again; the replacement holds no tab, so the loop ends.
  for (std::size_t at; (at = text.find('\t')) != std::string::npos;)
    text.replace(at, 1, "<b class='muted'>\u21E5</b>");
  return text;
}

void Head(std::string& o, const UsageFigures& f) {
  const UsageHead& h = f.head;
  std::uint64_t unread = 0;
  // Counts the files flagged as not read whole, for the Day files row.
  for (const UsageInputFile& file : h.files) unread += file.read ? 0 : 1;
  o += "<section><h2>What was read</h2><table class='facts'>";
  auto row = [&o](const std::string& name, const std::string& value) {
    o += "<tr><th>" + name + "</th><td>" + value + "</td></tr>";
  };
  // The period is shown up to end − 1, the last second before end.
  row("Period", EscapeHtml(FormatTime(h.from, h.utc) + " to " + FormatTime(h.end - 1, h.utc) +
                           " (" + h.zone + ")"));
  row("Read from", EscapeHtml(h.source.empty() ? "-" : h.source));
  row("Day files", Int(static_cast<std::int64_t>(h.files.size())) + " found" +
                       (unread ? ", " + Int(static_cast<std::int64_t>(unread)) + " not read whole"
                               : std::string()) +
                       "; " + Int(static_cast<std::int64_t>(h.missingDays.size())) +
                       " day(s) without a log");
  row("Lines", Int(static_cast<std::int64_t>(h.lines)) + " read, " +
                   Int(static_cast<std::int64_t>(h.linesRefused)) + " refused, " +
                   Int(static_cast<std::int64_t>(h.outsidePeriod)) + " outside the period, " +
                   Int(static_cast<std::int64_t>(h.records)) + " events used");
  row("Unpaired", Int(static_cast<std::int64_t>(h.inWithoutOut)) + " IN without OUT, " +
                      Int(static_cast<std::int64_t>(h.outRepeated)) + " OUT repeated, " +
                      Int(static_cast<std::int64_t>(h.duplicateBorrows)) + " duplicate borrows, " +
                      Int(static_cast<std::int64_t>(h.returnWithoutBorrow)) +
                      " returns without borrow");
  // The Refused row appears only when at least one refusal counter is non-zero.
  if (h.refusedUndated + h.refusedFields + h.refusedAction + h.refusedBundle + h.entriesRefused >
      0) {
    o += "<tr><th>Refused</th><td style='white-space:normal'>" +
         Int(static_cast<std::int64_t>(h.refusedUndated)) + " without a date and time to read, " +
         Int(static_cast<std::int64_t>(h.refusedFields)) + " with fields missing, " +
         Int(static_cast<std::int64_t>(h.refusedAction)) + " with an action code no log uses, " +
         Int(static_cast<std::int64_t>(h.refusedBundle)) + " with an item list as bundle; " +
         Int(static_cast<std::int64_t>(h.entriesRefused)) +
         " item-list entries beyond what one line names</td></tr>";
  }
  row("Inputs SHA-256", "<code>" + EscapeHtml(h.sha256.empty() ? "-" : h.sha256) + "</code>");
  o += "</table>";
  if (!h.refusedExamples.empty()) {
    o += "<div class='note'>Refused lines are not used: none of their text becomes a bundle, an "
         "item or a user. The first of each kind:<ul>";
    for (const UsageRefusedLine& e : h.refusedExamples) {
      // Reason, file and text are all escaped, and the text's tabs are marked after escaping.
      o += "<li>" + EscapeHtml(e.reason) + ": " + EscapeHtml(e.file) + " line " +
           Int(static_cast<std::int64_t>(e.line)) + ": <code>" + ShowTabs(EscapeHtml(e.text)) +
           "</code></li>";
    }
    o += "</ul></div>";
  }
  if (!h.missingDays.empty()) {
    std::string days;
    // At most 60 missing days are named; any more are shown as an ellipsis.
    for (std::size_t i = 0; i < h.missingDays.size() && i < 60; ++i) {
      days += (i ? ", " : "") + FormatDay(h.missingDays[i]);
    }
    if (h.missingDays.size() > 60) days += ", …";
    o += "<div class='note'>No day log for " +
         Int(static_cast<std::int64_t>(h.missingDays.size())) + " day(s) of the period: " + days +
         ". A server writes no log on a day it does not run; usage on those days is not "
         "known.</div>";
  }
  for (const UsageInputFile& file : h.files) {
    if (file.read) continue;
    o += "<div class='note bad'>" + EscapeHtml(file.path) +
         " could not be read whole: " + EscapeHtml(file.failure) +
         ". The events before the failure are counted.</div>";
  }
  // With no events, the note tells apart having read nothing at all from logs that hold no event
  // in the period.
  if (h.records == 0) {
    o += "<div class='note bad'>No events in the period: " +
         std::string(h.files.empty() && h.lines == 0 ? "no log was read."
                                                     : "the logs hold no event of these days.") +
         "</div>";
  } else if (f.series.empty()) {
    o += "<div class='note'>The period holds server events only: no license was taken.</div>";
  }
  o += "</section>";
}

void Overview(std::string& o, const UsageFigures& f) {
  o += "<section><h2>Items</h2>";
  if (f.series.empty()) {
    o += "<p class='muted'>No license item appears in the period.</p></section>";
    return;
  }
  o += "<div style='overflow-x:auto'><table><tr><th class='l'>Bundle</th><th class='l'>Item</th>"
       "<th>Capacity</th><th>Peak</th><th>Mean</th><th>P95</th><th>Hours at capacity</th>"
       "<th>Sessions</th><th>Median hold</th><th>P90 hold</th><th>Over midnight</th>"
       "<th>Denials</th><th>Episodes</th><th>Borrows</th></tr>";
  for (std::size_t i = 0; i < f.series.size() && i < kPageRows; ++i) {
    const UsageSeries& s = f.series[i];
    // The mean as a share of capacity, capped at 1; 0 when the capacity is not positive. For
    // example, mean 5 against capacity 20 gives 25% and a 10 px bar.
    const double share = s.capacity > 0 ? std::min(1.0, s.mean / s.capacity) : 0.0;
    // The #itemN link uses the same index i and the same kPageRows cut as the details ids written
    // by Item, so every link shown has its target.
    o += "<tr><td class='l'>" + EscapeHtml(BundleText(s)) + "</td><td class='l'><a href='#item" +
         Int(static_cast<std::int64_t>(i)) + "'>" + EscapeHtml(ItemTitle(s)) + "</a></td><td>" +
         Int(s.capacity) + "</td><td>" + Int(s.peak) + "</td><td data-tip='mean " +
         Num(100 * share, 0) +
         "% of capacity'><span class='bar' style='width:" + Num(40 * share, 0) + "px'></span> " +
         Num(s.mean, 2) + "</td><td>" + Int(s.p95) + "</td><td>" + Hours(s.secondsAtCapacity) +
         "</td><td>" + Int(static_cast<std::int64_t>(s.sessions)) + "</td><td>" +
         FormatDuration(s.holdMedian) + "</td><td>" + FormatDuration(s.holdP90) + "</td><td>" +
         Int(static_cast<std::int64_t>(s.overMidnight)) + "</td><td>" +
         Int(static_cast<std::int64_t>(s.denials)) + "</td><td>" +
         Int(static_cast<std::int64_t>(s.episodeCount)) + "</td><td>" +
         Int(static_cast<std::int64_t>(s.borrows)) + "</td></tr>";
  }
  o += "</table></div>";
  if (f.series.size() > kPageRows) o += RowsLeftOut(f.series.size(), "items.csv");
  o += "</section>";
}

void Denials(std::string& o, const UsageFigures& f) {
  o += "<section><h2>Denials by item and hour</h2>";
  // One maximum across every series, so the colours can be compared between rows.
  std::uint32_t top = 0;
  for (const UsageSeries& s : f.series) {
    for (const std::uint32_t d : s.denialsByHour) top = std::max(top, d);
  }
  if (top == 0) {
    o += "<p class='muted'>No request was refused in the period.</p></section>";
    return;
  }
  o += "<p class='muted'>OUT events with a failure status, by the hour of the day (" +
       EscapeHtml(f.head.zone) +
       "); a denial while the item was at capacity is counted once, "
       "also in its episode.</p><table class='hm'><tr><th class='l'>Item</th>";
  for (int hour = 0; hour < 24; ++hour) o += "<th>" + Int(hour) + "</th>";
  o += "<th>Total</th><th>At capacity</th></tr>";
  std::size_t rows = 0;
  // Counts every series with a denial, including those beyond the cut, for the note after the
  // table.
  for (const UsageSeries& s : f.series) rows += s.denials > 0 ? 1 : 0;
  std::size_t shown = 0;
  for (const UsageSeries& s : f.series) {
    // Only series with denials advance shown. Once it passes kPageRows, the remaining series are
    // skipped, though the loop still runs to the end.
    if (s.denials == 0 || ++shown > kPageRows) continue;
    o += "<tr><th class='l'>" + EscapeHtml(BundleText(s) + " / " + ItemTitle(s)) + "</th>";
    for (int hour = 0; hour < 24; ++hour) {
      const std::uint32_t d = s.denialsByHour[static_cast<std::size_t>(hour)];
      o += "<td style='background:" +
           (d ? HeatColour(static_cast<double>(d) / top) : std::string("#fafafa")) +
           "' data-tip='" + Int(hour) + ":00 \u2014 " + Int(d) + " denied'></td>";
    }
    o += "<td>" + Int(static_cast<std::int64_t>(s.denials)) + "</td><td>" +
         Int(static_cast<std::int64_t>(s.denialsAtCapacity)) + "</td></tr>";
  }
  o += "</table>";
  if (rows > kPageRows) o += RowsLeftOut(rows, "denials.csv");
  o += "</section>";
}

void Borrows(std::string& o, const UsageFigures& f) {
  o += "<section><h2>Borrow ledger</h2>";
  std::size_t any = 0;
  o += "<div class='charts'>";
  for (const UsageSeries& s : f.series) {
    // A series gets a chart when it had borrows or a non-zero borrow peak and has buckets. any
    // stays 0 only when no series qualifies, which turns on the message below.
    if ((s.borrows == 0 && s.borrowPeak == 0) || s.buckets.empty() || ++any > kPageRows) continue;
    o +=
        "<div><h3>" + EscapeHtml(BundleText(s) + " / " + ItemTitle(s)) +
        "</h3><div class='muted'>borrowed (solid) against the borrow limit (dashed); " +
        Int(static_cast<std::int64_t>(s.borrows)) + " borrows, at most " + Int(s.borrowPeak) +
        " at once" +
        (s.borrowsExpired > 0 ? ", " + Int(static_cast<std::int64_t>(s.borrowsExpired)) + " expired"
                              : std::string()) +
        "</div>";
    BorrowChart(o, f, s);
    o += "</div>";
  }
  o += "</div>";
  if (any == 0) o += "<p class='muted'>No license was borrowed in the period.</p>";
  if (!f.openBorrows.empty()) {
    o += "<h3>Borrows still open at the end of the period</h3><p class='muted'>A borrow "
         "without a RETURN ends at its expiry time; these are still within it (or have none)."
         "</p><table><tr><th class='l'>User</th>"
         "<th class='l'>Computer</th><th class='l'>Bundle</th><th class='l'>Item</th>"
         "<th class='l'>Log</th><th>Borrowed at</th><th>Age</th><th>Expires</th></tr>";
    for (std::size_t i = 0; i < f.openBorrows.size() && i < kPageRows; ++i) {
      const UsageOpenBorrow& b = f.openBorrows[i];
      o += "<tr><td class='l'>" + EscapeHtml(b.user) + "</td><td class='l'>" +
           EscapeHtml(b.computer) + "</td><td class='l'>" +
           EscapeHtml(b.bundle.empty() ? "Default bundle" : b.bundle) + "</td><td class='l'>" +
           EscapeHtml(b.item) + "</td><td class='l'>" + (b.source == 2 ? "standby" : "primary") +
           "</td><td>" + FormatTime(b.since, f.head.utc) + "</td><td>" + FormatDuration(b.age) +
           "</td><td>" + (b.until >= 0 ? FormatTime(b.until, f.head.utc) : std::string("-")) +
           "</td></tr>";
    }
    o += "</table>";
    if (f.openBorrows.size() > kPageRows)
      o += RowsLeftOut(f.openBorrows.size(), "open-borrows.csv");
  }
  o += "</section>";
}

void Episodes(std::string& o, const UsageFigures& f, const UsageSeries& s) {
  if (s.episodeCount == 0) {
    o += "<p class='muted'>Never at capacity.</p>";
    return;
  }
  o +=
      "<p>" + Int(static_cast<std::int64_t>(s.episodeCount)) + " episode(s) at capacity, " +
      FormatDuration(s.episodeSeconds) + " in all" +
      (s.episodes.size() < s.episodeCount
           ? "; the " + Int(static_cast<std::int64_t>(s.episodes.size())) + " longest are listed"
           : std::string()) +
      ".</p><table><tr><th>From</th><th>To</th><th>Length</th><th class='l'>Took the last seat</th>"
      "<th>Denied</th><th class='l'>Holders</th></tr>";
  std::size_t shown = 0;
  for (const UsageEpisode& e : s.episodes) {
    // The table shows at most 25 rows, whatever s.episodes holds.
    if (++shown > 25) break;
    std::string holders;
    for (const std::string& user : e.holders) holders += (holders.empty() ? "" : ", ") + user;
    // An open episode shows "open" as its end, but its length is still computed from e.end.
    o += "<tr><td>" + FormatTime(e.start, f.head.utc) + "</td><td>" +
         (e.open ? std::string("open") : FormatTime(e.end, f.head.utc)) + "</td><td>" +
         FormatDuration(e.end - e.start) + "</td><td class='l'>" +
         EscapeHtml(e.lastTaker.empty() ? "(capacity lowered)" : e.lastTaker) + "</td><td>" +
         Int(e.denials) + "</td><td class='l' style='white-space:normal'>" + EscapeHtml(holders) +
         "</td></tr>";
  }
  o += "</table>";
}

void Item(std::string& o, const UsageFigures& f, const UsageSeries& s, std::size_t index,
          bool open) {
  // The id item<index> is the anchor the Overview table links to; open decides whether the block
  // starts expanded.
  o += "<details id='item" + Int(static_cast<std::int64_t>(index)) + "'" + (open ? " open" : "") +
       "><summary>" + EscapeHtml(BundleText(s) + " / " + ItemTitle(s)) +
       " <span class='muted'>— peak " + Int(s.peak) + " of " + Int(s.capacity) +
       "</span></summary>";
  // Without buckets there is nothing to chart, so the block ends with a note.
  if (s.buckets.empty()) {
    o += "<p class='muted'>No session or borrow of this item in the period: it is named by "
         "denials or item lists only.</p></details>";
    return;
  }
  auto kpi = [&o](const std::string& value, const std::string& name) {
    o += "<div class='kpi'><b>" + value + "</b><span>" + name + "</span></div>";
  };
  o += "<div class='kpis'>";
  kpi(Int(s.peak), "peak in use");
  // A negative peakAt means there is no time to show, so "-" is written.
  kpi(s.peakAt >= 0 ? FormatTime(s.peakAt, f.head.utc) : "-", "first at peak");
  kpi(FormatDuration(s.secondsAtPeak), "time at peak");
  kpi(Num(s.mean, 2), "time-weighted mean");
  kpi(Int(s.p95), "95th percentile");
  kpi(Int(s.capacity), "capacity (issued)");
  kpi(Hours(s.secondsAtCapacity) + " h", "at capacity");
  kpi(FormatDuration(s.holdMedian), "median hold");
  kpi(FormatDuration(s.holdP90), "90th pct hold");
  kpi(FormatDuration(s.holdLongest), "longest hold");
  kpi(Int(static_cast<std::int64_t>(s.overMidnight)), "open over midnight");
  kpi(Int(static_cast<std::int64_t>(s.openAtEnd)), "open at the end");
  kpi(Int(static_cast<std::int64_t>(s.closedByServer)), "ended by the server");
  o += "</div><div class='legend muted'>Seats in use<i style='background:var(--use)'></i>most at "
       "once<i style='background:var(--mean)'></i>mean<i style='background:var(--cap)'></i>"
       "capacity; one step per " +
       FormatDuration(f.bucketSeconds) + "</div><div class='charts'>";
  // Timeline, LoadDuration and the heat map sit side by side in one .charts row.
  Timeline(o, f, s);
  LoadDuration(o, f, s);
  o += "<div><div class='muted'>Mean in use by weekday and hour (" + EscapeHtml(f.head.zone) +
       ")</div>";
  HeatMap(o, f, s);
  o += "</div></div><h3 style='margin-top:10px'>Saturation</h3>";
  Episodes(o, f, s);
  o += "</details>";
}

}  // namespace

std::string UsageHtml(const UsageFigures& f) {
  std::string o;
  // About what the page comes to (some 64 KB an item), made once rather than grown.
  o.reserve((1 << 20) + f.series.size() * (64 << 10));
  // The title uses the first ten characters of the formatted start and of end − 1.
  o += "<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'><meta name='viewport' "
       "content='width=device-width'><title>License usage " +
       EscapeHtml(FormatTime(f.head.from, f.head.utc).substr(0, 10)) + " to " +
       EscapeHtml(FormatTime(f.head.end - 1, f.head.utc).substr(0, 10)) + "</title><style>" +
       kStyle +
       "</style></head><body data-usage-ready='no'><div id='tip'></div><header><h1>"
       "License usage</h1><div class='sub'>" +
       EscapeHtml(FormatTime(f.head.from, f.head.utc) + " to " +
                  FormatTime(f.head.end - 1, f.head.utc) + " (" + f.head.zone + ") · " +
                  std::to_string(f.series.size()) + " items · " + f.head.source) +
       "</div></header><main>";
  // The sections appear on the page in the order of these calls.
  Head(o, f);
  Overview(o, f);
  if (!f.series.empty()) {
    o += "<section><h2>Per item</h2>";
    // The busiest items open: those that came closest to their capacity.
    std::vector<std::size_t> order(f.series.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto load = [&f](std::size_t i) {
      const UsageSeries& s = f.series[i];
      // Load is peak over capacity, or 0 when capacity is not positive. For example, peak 9 of 10
      // gives 0.9.
      return s.capacity > 0 ? static_cast<double>(s.peak) / s.capacity : 0.0;
    };
    // A stable sort keeps equal loads in series order, so ties open the earlier items.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return load(a) > load(b); });
    std::vector<bool> open(f.series.size(), false);
    // The three highest loads are marked open; the items are still emitted in series order.
    for (std::size_t i = 0; i < order.size() && i < 3; ++i) open[order[i]] = true;
    for (std::size_t i = 0; i < f.series.size() && i < kPageRows; ++i)
      Item(o, f, f.series[i], i, open[i]);
    if (f.series.size() > kPageRows) o += RowsLeftOut(f.series.size(), "items.csv");
    o += "</section>";
  }
  o += "<section><h2>Server events</h2>";
  if (f.serverEvents.empty()) {
    o += "<p class='muted'>No server start, stop, update or synchronisation in the period.</p>";
  } else {
    Swimlane(o, f);
  }
  // A count of events not drawn, as carried in the figures.
  if (f.serverEventsLeftOut > 0) {
    o += "<p class='muted'>" + Int(static_cast<std::int64_t>(f.serverEventsLeftOut)) +
         " more server events are not drawn.</p>";
  }
  o += "</section>";
  Denials(o, f);
  Borrows(o, f);
  // The script goes at the end of body, so #tip and every chart already exist when it runs.
  o += "<p class='muted'>Made by zorusage. Figures as JSON and CSV beside this "
       "page.</p></main><script>";
  o += kScript;
  o += "</script></body></html>\n";
  return o;
}

}  // namespace zor::usage
