/*
 * Turns parsed commands and subjects back into command text. TerminalCommand::fmt picks the writer
 * for the payload held; short forms are built here, and longer ones go to the format functions of
 * the other grammar files. Subjects pass through Subject::fmt, and free words through
 * canonical_word, which quotes a word that would not read back whole. The functions share no
 * state, so they can be called in any order. A change to a written form has to be matched in the
 * parser that reads it.
 */
#include "canonical_text.h"

#include <charconv>
#include <system_error>

#include "colony_grammar.h"
#include "fatal.h"
#include "food_grammar.h"
#include "introduce_grammar.h"
#include "mark_grammar.h"
#include "overlay_words.h"
#include "overloaded.h"
#include "query_grammar.h"
#include "settings_grammar.h"
#include "setup_grammar.h"
#include "terminal_command.h"
#include "tile_grammar.h"
#include "tokenizer.h"
#include "upgrade_grammar.h"
#include "weather_grammar.h"

namespace velmora::command {
namespace {

// Bytes that make reads_as_one_word refuse a bare form wherever they stand in the text. The comma
// is among them, so a word such as 10,12 is written in quotes.
constexpr bool is_delimiter(unsigned char b) {
  return b == '"' || b == '|' || b == ',' || b == '<' || b == '>' || b == '=' || b == '%';
}

std::string with_subject(std::string_view verb, const Subject& subject) {
  return std::string(verb) + " " + subject.fmt();
}

// An absent word leaves the bare verb, so help stays "help". A word that is present but empty
// still shows, as a pair of quotes.
std::string with_optional_word(std::string_view verb, const std::optional<std::string>& word) {
  std::string out(verb);
  if (word) out += " " + canonical_word(*word);
  return out;
}

// Field and metric names are written without quoting because parse_watch stores the names its
// lookups return, not the typed text. Only the subject inside may need quotes, and Subject::fmt
// handles that.
std::string watch_target(std::string_view verb, const WatchTarget& target) {
  std::string out = std::string(verb) + " ";
  std::visit(
      Overloaded{
          [&](const WatchTarget::Field& f) { out += f.field; },
          [&](const WatchTarget::Entity& e) { out += e.subject.fmt(); },
          [&](const WatchTarget::EntityMetric& m) { out += m.subject.fmt() + " " + m.metric; },
      },
      target.form);
  return out;
}

// The suffix carries its own leading space, so the caller can append it without testing the span:
// None gives "charts" and Days gives "charts days".
std::string_view chart_span_suffix(ChartSpan span) {
  switch (span) {
    case ChartSpan::Hours:
      return " hours";
    case ChartSpan::Days:
      return " days";
    case ChartSpan::Months:
      return " months";
    case ChartSpan::None:
      break;
  }
  return "";
}

// Toggle is written as the bare verb because parse_legend reads a legend command without a word as
// Toggle.
std::string_view legend_text(LegendAction action) {
  switch (action) {
    case LegendAction::Show:
      return "legend show";
    case LegendAction::Hide:
      return "legend hide";
    case LegendAction::Toggle:
      break;
  }
  return "legend";
}

}  // namespace

std::string format_rate(float value) {
  char buf[128];
  // Widening a float to double is exact, so the rounding to three decimals works on the true float
  // value.
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 3);
  // The longest finite float needs 44 characters: a sign, 39 digits, the point and three decimals.
  // The buffer has ample room for that.
  if (ec != std::errc()) fatal("format_rate buffer too small");
  std::string text(buf, end);
  // Zeros are dropped only after a point has been found, and the point itself stops the first
  // loop. So 10 goes from "10.000" to "10." to "10" and keeps its own zero. Infinity and NaN have
  // no point and pass unchanged.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

// The first byte is held to a stricter rule than the rest: a word that starts with a byte of 0x80
// or above is refused, while such a byte further on is accepted. The casts to unsigned char keep
// these comparisons right where char is signed.
bool reads_as_one_word(std::string_view text) {
  if (text.empty()) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x20 || first == 0x7F || first >= 0x80) return false;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (is_blank(b) || is_delimiter(b)) return false;
  }
  return true;
}

// For example, a"b becomes "a\"b". The reserve covers the text and its two quotes, and each escape
// adds one more byte.
std::string quote_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string format_pair(uint16_t x, uint16_t y) {
  return std::to_string(x) + "," + std::to_string(y);
}

// Free words must come through here on their way out. The word lasius-niger stays bare, while a
// text with a blank, a text with a comma and the empty text are quoted.
std::string canonical_word(std::string_view text) {
  return reads_as_one_word(text) ? std::string(text) : quote_text(text);
}

// An entity is its kind name and its id, as in "ant 0:1". The id is kept as typed, so it goes
// through canonical_word as well.
std::string Subject::fmt() const {
  return std::visit(
      Overloaded{
          [](const Entity& e) {
            return std::string(target_kind_name(e.kind)) + " " + canonical_word(e.id);
          },
          [](const Tile& t) { return "tile " + std::to_string(t.x) + "," + std::to_string(t.y); },
          [](const Word& w) { return canonical_word(w.text); },
      },
      form);
}

// std::visit needs a handler for each payload type and one common return type, which is why even
// fixed texts are wrapped in std::string. A new payload type does not compile until it has a
// handler here.
std::string TerminalCommand::fmt() const {
  return std::visit(
      Overloaded{
          [](const InspectCommand& c) { return with_subject("inspect", c.subject); },
          [](const FollowCommand& c) { return with_subject("follow", c.subject); },
          [](const RelocateCommand& c) {
            return with_subject("relocate", c.subject) + " " + std::to_string(c.x) + "," +
                   std::to_string(c.y);
          },
          [](const ActsCommand&) { return std::string("acts"); },
          [](const LogCommand&) { return std::string("log"); },
          [](const ChartsCommand& c) { return "charts" + std::string(chart_span_suffix(c.span)); },
          [](const QueryCommand& c) { return format_query(c.query); },
          [](const WatchCommand& c) { return watch_target("watch", c.target); },
          [](const UnwatchCommand& c) { return watch_target("unwatch", c.target); },
          [](const OverlayCommand& c) { return "overlay " + std::string(overlay_name(c.choice)); },
          [](const MarkCommand& c) { return format_mark(c); },
          [](const FoodCommand& c) { return format_food(c); },
          [](const TileCommand& c) { return format_tile(c); },
          [](const TileRectCommand& c) { return format_tile_rect(c); },
          [](const WeatherCommand& c) { return format_weather(c); },
          [](const IntroduceCommand& c) { return format_introduce(c.intervention); },
          [](const UpgradeCommand& c) { return format_upgrade(c); },
          [](const StatusCommand&) { return std::string("status"); },
          [](const MinimapCommand&) { return std::string("minimap"); },
          [](const TimeCommand& c) { return "time " + format_rate(c.rate) + "x"; },
          [](const AdvanceCommand& c) { return "advance " + std::to_string(c.ticks); },
          [](const ColonyCommand& c) { return format_colony(c.action); },
          [](const WhyCommand& c) {
            std::string out = with_subject("why", c.subject);
            if (c.outcome) out += " " + canonical_word(*c.outcome);
            return out;
          },
          [](const ExplainCommand& c) { return "explain " + canonical_word(c.record); },
          [](const PinCommand& c) { return with_subject("pin", c.subject); },
          [](const UnpinCommand& c) { return with_subject("unpin", c.subject); },
          [](const PinCauseCommand& c) { return "pin cause " + std::to_string(c.cause); },
          [](const UnpinCauseCommand& c) { return "unpin cause " + std::to_string(c.cause); },
          [](const HelpCommand& c) { return with_optional_word("help", c.topic); },
          [](const SaveCommand& c) { return "save " + quote_text(c.name); },
          [](const LoadCommand& c) { return "load " + quote_text(c.name); },
          [](const SettingsCommand& c) { return format_settings(c); },
          [](const SetupCommand& c) { return format_setup(c.action); },
          [](const LegendCommand& c) { return std::string(legend_text(c.action)); },
          [](const WikiCommand& c) { return with_optional_word("wiki", c.topic); },
      },
      payload);
}

}  // namespace velmora::command
