/*
 * Checks the reply for a newly created Google document, whose edit address and preview reference
 * are both built from the document id.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "google/gdocs_created_reply.h"

namespace pelnor::google {
namespace {

TEST(GdocsCreatedReply, DescribesTheNewDocument) {
  EXPECT_EQ(base::json::write(gdocs_created_document_reply("1AbC-d_9", "Quarterly report")),
            R"({"document_url":"https://docs.google.com/document/d/1AbC-d_9/edit","kind":"google_docs",)"
            R"("preview_ref":"gdocs:1AbC-d_9","title":"Quarterly report"})");
  // An empty title is kept as it is.
  EXPECT_EQ(gdocs_created_document_reply("d", "")["title"], "");
}

}  // namespace
}  // namespace pelnor::google
