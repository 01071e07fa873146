/*
 * Builds the acknowledgements for the four panel commands. Each view chooses a title and a body,
 * either the plain opened message or one that names a target, and passes them to a shared template
 * that adds the canonical text and the severity.
 */
#include "panel_views.h"

#include <string>

#include "message_keys.h"

namespace velmora::app {

namespace {

namespace keys = localisation::keys;
using command::ChartSpan;
using localisation::Localiser;

// A template because each view holds a different command struct, which has to be wrapped in a
// TerminalCommand before fmt can give its canonical text.
template <class Payload>
records::TerminalReply opened(const Payload& payload, const keys::MessageKey& title,
                              std::string body, const Localiser& loc) {
  return records::TerminalReply{std::string(loc.translate(title.key)), std::move(body),
                                command::TerminalCommand{payload}.fmt(),
                                records::ReplySeverity::Success};
}

std::string opened_body(const Localiser& loc) {
  return std::string(loc.translate(keys::TERMINAL_OPENED.key));
}

std::string opened_at(std::string_view target, const Localiser& loc) {
  return loc.translate_with(keys::TERMINAL_OPENED_AT.key, {{"target", target}});
}

}  // namespace

records::TerminalReply acts_view(const command::ActsCommand& acts, const Localiser& localiser) {
  return opened(acts, keys::TERMINAL_ACTS_TITLE, opened_body(localiser), localiser);
}

records::TerminalReply log_view(const command::LogCommand& log, const Localiser& localiser) {
  return opened(log, keys::TERMINAL_LOG_TITLE, opened_body(localiser), localiser);
}

records::TerminalReply charts_view(const command::ChartsCommand& charts,
                                   const Localiser& localiser) {
  // Stays empty for ChartSpan::None, and that emptiness selects the plain body below.
  std::string_view span_key;
  switch (charts.span) {
    case ChartSpan::Hours:
      span_key = keys::CHART_SPAN_HOURS.key;
      break;
    case ChartSpan::Days:
      span_key = keys::CHART_SPAN_DAYS.key;
      break;
    case ChartSpan::Months:
      span_key = keys::CHART_SPAN_MONTHS.key;
      break;
    case ChartSpan::None:
      break;
  }
  // The span is translated first and then inserted as the target, so Days puts the localised word
  // for days into the opened-at message.
  std::string body = span_key.empty() ? opened_body(localiser)
                                      : opened_at(localiser.translate(span_key), localiser);
  return opened(charts, keys::TERMINAL_CHARTS_TITLE, std::move(body), localiser);
}

records::TerminalReply wiki_view(const command::WikiCommand& wiki, const Localiser& localiser) {
  // The topic is optional and is dereferenced only when present; without one the reply uses the
  // plain body.
  std::string body = wiki.topic ? opened_at(*wiki.topic, localiser) : opened_body(localiser);
  return opened(wiki, keys::TERMINAL_CODEX_TITLE, std::move(body), localiser);
}

}  // namespace velmora::app
