#include "app/run.h"

#include <algorithm>
#include <new>
#include <string>

#include "app/gis_parts.h"
#include "check/run_outputs.h"
#include "conversion/conversion.h"
#include "conversion/sheet_loop.h"
#include "runtime/errors.h"

namespace korveld {
namespace {

// Completes a run that ends early: unfinished output is removed, and at a
// console the user is asked for a key before the window may close.
void end_failed_run(Channels& channels, Console& console) {
  channels.close_all_channels(RunEnd::kFailed);
  if (console.input_is_terminal() && console.output_is_terminal()) {
    console.write_bytes("\r\n");
    console.write_bytes(kFinalPrompt);
    console.flush();
    console.file_system().wait_for_key();
    console.write_bytes("\r\n");
  }
  console.flush();
}

// "korveld: 3 names of the list after the first 5000 were not converted,
// the first of them K3125001 (--keep-going converts every name)", on
// standard error, so that a long list is never cut short unsaid.
void tell_names_left(FileSystem& file_system, const NamesLeft& left) {
  std::string message = "korveld: " + std::to_string(left.count);
  message += left.count == 1 ? " name" : " names";
  message += " of the list after the first " + std::to_string(kMostSheets);
  message += left.count == 1 ? " was" : " were";
  message += " not converted, the first of them ";
  message += left.first;
  message += " (--keep-going converts every name)\n";
  tell_standard_error(file_system, message);
}

// The run itself; its exit status when it ends without an error.
int run(Channels& channels, const RunRequest& request) {
  const std::string* list_name =
      request.list_name ? &*request.list_name : nullptr;
  GisParts gis(channels, request);
  if (request.check) {
    return run_check(channels, list_name, request.rules, request.check_settings,
                     gis.check_probe(), gis.batch_file(), gis.record_file());
  }
  ConversionRules rules;
  rules.keep_going = request.keep_going;
  rules.sheets = request.rules;
  rules.after = gis.conversion_step();
  RunOutputs outputs(channels);
  if (BatchFile* batch = gis.batch_file()) {
    outputs.add(kAnnotationsOutput, request.check_settings.annotations);
    rules.outputs = &outputs;
    rules.batch = batch;
  }
  if (BatchStep* series = gis.batch_step()) {
    gis.add_outputs(outputs, channels);
    rules.outputs = &outputs;
    rules.series = series;
  }
  ConversionTally tally = run_conversion(channels, list_name, rules);
  if (tally.names_left.count > 0) {
    tell_names_left(channels.console().file_system(), tally.names_left);
    return 1;
  }
  if (!tally.failed.empty() || !tally.not_written.empty()) return 1;
  return std::max({gis.conversion_status(),
                   rules.batch != nullptr ? rules.batch->status() : 0,
                   rules.series != nullptr ? rules.series->status() : 0});
}

// Runs what `request` asks and ends the run; its exit status. `completed`
// tells whether the run came to its end without an error, a break or a
// stop.
int run_and_end(Channels& channels, Console& console, const RunRequest& request,
                bool& completed) {
  try {
    int status = run(channels, request);
    channels.close_all_channels(RunEnd::kNormal);
    console.flush();
    completed = true;
    return status;
  } catch (const RuntimeError& error) {
    console.write_bytes(error_report(error));
    end_failed_run(channels, console);
    return error.number();
  } catch (const UserBreak&) {
    end_failed_run(channels, console);
    return kBreakStatus;
  } catch (const OutputRefused& refused) {
    // Refused before the first sheet: nothing was written or replaced. A
    // host failure ends the run as its error does; any other refusal as a
    // usage error, which waits for no key.
    tell_standard_error(console.file_system(),
                        "korveld: " + refused.message + "\n");
    if (!refused.error) {
      channels.close_all_channels(RunEnd::kFailed);
      console.flush();
      return kRefusedOutputStatus;
    }
    console.write_bytes(error_report(*refused.error));
    end_failed_run(channels, console);
    return refused.error->number();
  } catch (const StopRequest& stop) {
    // Stopped from outside: no one waits at the console for a key.
    channels.close_all_channels(RunEnd::kFailed);
    console.flush();
    return stop.exit_status;
  } catch (const std::bad_alloc&) {
    RuntimeError error(ErrorNumber::kOutOfMemory, ErrorSite::kMemory);
    console.write_bytes(error_report(error));
    end_failed_run(channels, console);
    return error.number();
  } catch (...) {
    console.write_bytes(
        "\r\nrun-time error R6015\r\n- unexpected interrupt\r\n");
    end_failed_run(channels, console);
    return kLowLevelFaultStatus;
  }
}

// "korveld: standard output: 61 Disk full", on standard error, which may
// fail too: there is nowhere left to tell it.
void tell_screen_error(FileSystem& file_system, int number) {
  tell_standard_error(
      file_system, "korveld: standard output: " + std::to_string(number) + " " +
                       std::string(error_text(number)) + "\n");
}

}  // namespace

int run_to_the_end(Channels& channels, Console& console,
                   const RunRequest& request) {
  bool completed = false;
  int status = run_and_end(channels, console, request, completed);
  int screen_error = console.screen_error();
  if (screen_error == 0) return status;
  tell_screen_error(console.file_system(), screen_error);
  // A run that ended with an error, a break or a stop keeps its status.
  return completed ? screen_error : status;
}

int show_text(Console& console, std::string_view text) {
  console.write_bytes(text);
  console.flush();
  int screen_error = console.screen_error();
  if (screen_error != 0) tell_screen_error(console.file_system(), screen_error);
  return screen_error;
}

}  // namespace korveld
