#pragma once
// Google Docs as a model added to a FakeAccountService, beside FakeGoogle: documents by id (GET
// logged), batchUpdate checked against the stored revisionId (400 FAILED_PRECONDITION on a
// mismatch) and applied to the stored document so that a read-back sees the result:
// insertInlineImage appends a paragraph holding the new picture, whose bytes are copied from
// the bucket at the write (served under /__pictures/gdocs-<object id>.png, so verification
// survives the bucket's clean-up). Replies can be scripted (the new picture's objectId,
// replaceAllText's occurrencesChanged), as can a changed revision, a failed read-back and a
// refused upload.
//
// Construct it before the FakeGoogle it goes with (handlers are asked in the order they were
// added, and this one must answer the Docs routes first); the access tokens, the bucket and
// the other Google routes stay FakeGoogle's.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"

namespace pelnor::testing {

class FakeGoogleDocs {
 public:
  // `google` may still be under construction; it is used only when requests arrive.
  FakeGoogleDocs(FakeAccountService& server, FakeGoogle& google);

  void put_document(const std::string& id, base::json::Json document);
  std::optional<base::json::Json> document(const std::string& id) const;

  // The objectId of the next inserted pictures, in order (then "kix.new<n>").
  void next_object_ids(std::vector<std::string> ids);
  // occurrencesChanged of replaceAllText for this find text (default 1).
  void set_occurrences(const std::string& find, std::int64_t count);
  // The next batchUpdate of this document finds another revision than the one it was read at.
  void change_revision_before_write(const std::string& id);
  // GETs of a document after a successful write answer 500.
  void fail_reads_after_write(bool on);
  // Copied pictures lose their chart data (Google re-encoded them).
  void drop_chart_data(bool on);
  // The n-th upload address request (1-based) is refused with 500.
  void refuse_upload(int nth);

  // "GET <id>" and "batchUpdate <id>" in order.
  std::vector<std::string> log() const;
  // The bodies of the batchUpdates, in order.
  std::vector<base::json::Json> batch_bodies() const;

 private:
  std::optional<FakeAccountService::Reply> answer(const FakeAccountService::Request& request);
  FakeAccountService::Reply batch_update(const std::string& id, const base::json::Json& body);
  base::json::Json insert_picture(base::json::Json& document, const base::json::Json& insert);

  FakeAccountService& server_;
  FakeGoogle& google_;
  mutable std::mutex mutex_;
  std::map<std::string, base::json::Json> documents_;
  std::vector<std::string> object_ids_;
  std::map<std::string, std::int64_t> occurrences_;
  std::map<std::string, bool> conflict_;
  bool fail_reads_after_write_ = false;
  bool written_ = false;
  bool drop_chart_data_ = false;
  int refuse_upload_ = 0;
  int uploads_ = 0;
  int next_object_ = 1;
  int next_revision_ = 1;
  std::vector<std::string> log_;
  std::vector<base::json::Json> batches_;
};

}  // namespace pelnor::testing
