#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "tests/support/DictionaryJson.h"
#include "tests/support/Golden.h"
#include "tests/support/Hex.h"
#include "tests/support/TextFile.h"

// Makes the seeds of the fuzz targets, one folder a target, from what is readable in the sources:
// the golden files and transcripts, the simulator's models, the packages' lists of printers, a few
// lists, command files and requests more, and the findings.
//   fuzz-seed-maker SEEDS-FOLDER SOURCE-FOLDER

namespace moxsupply::testing {
namespace {

using Path = std::filesystem::path;

class Seeds {
 public:
  explicit Seeds(Path folder) : mFolder(std::move(folder)) {}

  void add(const std::string& target, const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories(mFolder / target);
    std::ofstream file(mFolder / target / name, std::ios::binary);
    std::ranges::copy(bytes, std::ostreambuf_iterator<char>(file));
    if (!file.flush()) throw std::runtime_error(name + ": cannot be written");
  }

 private:
  Path mFolder;
};

bool isInkjet(const Golden& golden) { return golden.kind == Golden::Kind::kInkjet; }

// A record, alone and for the reader.
void addRecord(const Seeds& seeds, const std::string& name, const Golden& golden) {
  const Bytes record = golden.steps.front().bytes();
  const bool isTable = golden.kind == Golden::Kind::kSuppliesTable;
  seeds.add(isTable ? "SuppliesTable" : "KelvoRecords", name, record);
  // An offset and a count of two bytes each: within the record, and over its end.
  seeds.add("BigEndianReader", name, joined({hex("00 04 00 02"), record}));
  const auto last = static_cast<std::uint8_t>(record.size() - 1);
  seeds.add("BigEndianReader", name + "-over-its-end", joined({{0, last, 0, 2}, record}));
}

// Each reply of an exchange, alone and as the record in it, and all of them as a printer that
// answers a query.
void addExchange(const Seeds& seeds, const std::string& name, const Golden& golden) {
  Bytes stream;
  for (std::size_t i = 0; i < golden.steps.size(); ++i) {
    if (golden.steps[i].what != Golden::What::kReply) continue;
    const Bytes reply = golden.steps[i].bytes();
    stream = joined({stream, reply});
    const std::string replyName = name + '-' + std::to_string(i);
    if (isInkjet(golden)) {
      seeds.add("InkjetReply", replyName, reply);
    } else {
      seeds.add("DeviceReply", replyName, reply);
      seeds.add("QueryReply", replyName, reply);
      seeds.add("SuppliesTable", replyName, bytesFrom(reply, 8));  // bytes before the record
      seeds.add("KelvoRecords", replyName, bytesFrom(reply, 7));
    }
  }
  // No write is refused, and reads bring all that is wanted; or the first ones bring a byte each.
  const Bytes inFullReads = joined({hex("00 00"), stream});
  const Bytes inSmallReads = joined({hex("00 08 01 01 01 01 01 01 01 01"), stream});
  const std::string target = isInkjet(golden) ? "InkjetQuery" : "LaserQuery";
  seeds.add(target, name, inFullReads);
  seeds.add(target, name + "-small-reads", inSmallReads);
  seeds.add("GatherReply", name, joined({hex("10 00"), inFullReads}));
  seeds.add("GatherReply", name + "-little-room", joined({hex("00 20"), inSmallReads}));
}

// A supply for MarkerLines: type, colour, status, level, the size of its name and the name.
Bytes supplyNamed(const Bytes& name) {
  const auto size = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
  return joined({hex("00 01 00 05"), {size}, name});
}

// The names that a golden report has, as the supplies of a printer.
void addNames(const Seeds& seeds, const std::string& name, const Golden& golden) {
  Bytes supplies;
  const Json report = Json::parse(*golden.report).at("report");
  for (const Json& supply : report) {
    if (!supply.is_object() || !supply.contains("SupplyName")) continue;
    supplies = joined({supplies, supplyNamed(bytesOf(supply["SupplyName"].get<std::string>()))});
  }
  if (!supplies.empty()) seeds.add("MarkerLines", name, supplies);
}

// Names that want to be more than one name, each beside an ordinary one.
void addHostileNames(const Seeds& seeds) {
  const Bytes ordinary = supplyNamed(bytesOf("Black Toner"));
  const auto add = [&](const std::string& what, std::string_view name) {
    seeds.add("MarkerLines", what, joined({supplyNamed(bytesOf(name)), ordinary}));
  };
  add("another-line", "a\nATTR: marker-levels=100");
  add("another-attribute", "a' marker-levels='100");
  add("several-names", "a,b,\"c\",{d e}");
  add("backslashes", R"(\,\'\"\)");
  add("not-utf-8", "\xFF\xC3 \xED\xA0\x80");
  add("a-long-name", std::string(255, ','));
}

void addGoldenFiles(const Seeds& seeds) {
  for (const std::string& name : goldenNames()) {
    const Golden golden = readGolden(name);
    if (!golden.isExchange()) {
      addRecord(seeds, name, golden);
      continue;
    }
    addExchange(seeds, name, golden);
    addNames(seeds, name, golden);
  }
}

void addCommandFiles(const Seeds& seeds) {
  seeds.add("CommandFile", "levels", bytesOf("#CUPS-COMMAND\nReportLevels\nReportStatus\n"));
  seeds.add("CommandFile", "values", bytesOf("#CUPS-COMMAND\r\n  Clean all  # now\r\n<Tag x>\n"));
  seeds.add("CommandFile", "escapes", bytesOf("#CUPS-COMMAND\nReport\\#Levels\tx\\\\y\n\n"));
}

void addModels(const Seeds& seeds, const Path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    seeds.add("ModelFile", entry.path().stem(), bytesOf(contentOf(entry.path())));
  }
}

void addLists(const Seeds& seeds, const Path& packaging) {
  for (const std::string folder : {"debian", "prometheus"}) {
    seeds.add("PrinterList", folder, bytesOf(contentOf(packaging / folder / "printers.json")));
  }
  seeds.add("PrinterList", "labels", bytesOf(R"([
    {"targets": ["socket://192.0.2.7"],
     "labels": {"printer_type": "laser", "name": "Office", "place": "2nd floor", "team": "blue"}},
    {"targets": ["usb://Example/Printer?serial=1"], "labels": {"printer_type": "auto"}}])"));
  seeds.add(
      "PrinterList", "hosts",
      bytesOf(R"([{"targets": ["192.0.2.7", "printer.example:9101", "[2001:db8::7]:9100"]}])"));
  seeds.add(
      "PrinterList", "harmful",
      bytesOf(R"([{"targets": ["a"], "labels": {"name": "A\u001b[2J\nB", "place": "\u202e"}}])"));
  seeds.add("PrinterList", "twice",
            bytesOf(R"([{"targets": ["Printer.example", "socket://printer.example:9100/"]}])"));
  seeds.add("PrinterList", "options", bytesOf(R"([{"targets": ["--record=x:/y"]}])"));
}

void addReadings(const Seeds& seeds) {
  seeds.add("Reading", "laser", bytesOf(R"({"time": "2026-11-21T08:00:00.25Z",
    "printer": "socket://jane:secret@192.0.2.7:9100/", "labels": {"place": "2nd floor"},
    "supplies": [{"number": 1, "name": "Black Toner Cartridge", "type": "toner", "color": "Black",
      "level": 62, "status": "ok", "part": "24B6015", "serial": "CAB0815",
      "pages": {"printed": 7312, "capacity": 20000}}]})"));
  seeds.add("Reading", "inkjet", bytesOf(R"({"time": "2026-11-21T08:00:00+00:00",
    "printer": "usb://Example/Printer?serial=1", "x": [1.10, 1e400, -0, "\u202e"],
    "supplies": [{"number": 2, "name": "", "type": "ink", "color": "", "level": null,
      "why": "missing", "status": "missing"}]})"));
}

void addTranscripts(const Seeds& seeds, const Path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".transcript") continue;
    seeds.add("Transcript", entry.path().stem(), bytesOf(contentOf(entry.path())));
  }
}

// A byte that says in what pieces it comes, and what a client sends.
void addRequests(const Seeds& seeds) {
  const auto add = [&](const std::string& what, std::string_view request) {
    seeds.add("HttpHead", what, joined({hex("03"), bytesOf(request)}));
  };
  add("page", "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  add("form",
      "POST /ask HTTP/1.1\r\nHost: 127.0.0.1:9871\r\nContent-Length: 27\r\n\r\n"
      "target=192.0.2.7&token=0123GET / HTTP/1.1\r\n");
  add("probe",
      "GET /probe?target=socket%3A%2F%2F192.0.2.7&x=1+2 HTTP/1.1\r\nHost: 127.0.0.1:9871\r\n"
      "X-Prometheus-Scrape-Timeout-Seconds: 10\r\nAccept-Encoding: gzip;q=0.5\r\n\r\n");
  add("two", "HEAD /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET / HTTP/1.0\r\n\r\n");
  add("from-elsewhere",
      "GET / HTTP/1.1\r\nHost: evil.example\r\nOrigin: http://evil.example\r\n"
      "Sec-Fetch-Site: cross-site\r\n\r\n");
  add("a-bare-line-feed",
      "GET / HTTP/1.1\r\nHost: h\r\nX-Prometheus-Scrape-Timeout-Seconds: 1\n"
      "Range: bytes=-,-,-\r\n\r\n");
  add("a-body", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nbody");
  add("a-long-line", "GET /" + std::string(9000, 'x'));
}

// Inputs that once broke a promise: TARGET-what-it-is.hex, its story and its bytes.
void addFindings(const Seeds& seeds, const Path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".hex") continue;
    const std::string name = entry.path().stem();
    seeds.add(name.substr(0, name.find('-')), "finding-" + name, hex(contentOf(entry.path())));
  }
}

}  // namespace
}  // namespace moxsupply::testing

int main(int argc, char** argv) try {
  using namespace moxsupply::testing;
  if (argc != 3) throw std::invalid_argument("usage: fuzz-seed-maker SEEDS-FOLDER SOURCE-FOLDER");
  const Seeds seeds(argv[1]);
  const Path sources(argv[2]);
  addGoldenFiles(seeds);
  addHostileNames(seeds);
  addCommandFiles(seeds);
  addModels(seeds, sources / "simulator" / "models");
  addRequests(seeds);
  addLists(seeds, sources / "packaging");
  addReadings(seeds);
  addTranscripts(seeds, sources / "tests" / "data");
  addFindings(seeds, sources / "fuzz" / "findings");
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
