#include "cli/run_and_print.h"

#include <iostream>
#include <new>

#include "cli/cli_desk.h"
#include "cli/commands.h"
#include "sheets/errors.h"
#include "sheets/text/json_tree.h"

namespace ratedesk::cli {

int runAndPrint(const std::vector<std::string>& paths, const JobResult& job) {
  return runAndWrite(paths, [&](std::ostream& out) {
    const nlohmann::ordered_json result = job();
    JsonWriter json(out);
    writeJson(json, result);
    json.raw("\n");
    json.flush();
  });
}

int runAndWrite(const std::vector<std::string>& paths, const JobOutput& job) {
  CliDesk desk(paths);
  ScopedDesk installed(desk);
  try {
    job(std::cout);
    return kExitOk;
  } catch (const Failure& e) {
    return jobFailed(e.what());
  } catch (const std::bad_alloc&) {
    return jobFailed(outOfMemory());
  }
}

}  // namespace ratedesk::cli
