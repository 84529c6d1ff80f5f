/*
 * Hands a share request to the system's own sheet or to an in-game panel. shareText posts the
 * request as pending and withdraws it if the native sheet opens; otherwise ShareChooser's update
 * finds it, copies it into shown_ and raises the panel. The pending request and showing_ have to
 * end together, which is why copying, mailing and cancelling go through close.
 */
#include "menus/ShareAppLink.h"

#include "menus/MenuCommon.h"
#include "platform/content/Registry.h"
#include "platform/engine/Engine.h"
#include "platform/locale/Locale.h"
#include "platform/os/ShareSheet.h"

namespace patrol {

using namespace menus;

void ShareAppLink::shareText() {
  // Shared in the player's language, as the panel shows it.
  auto said = [](const std::string& s) { return std::string(locale::translate(s)); };
  const os::ShareRequest r{said("Share Via"), said(subject), said(body)};
  os::share(r);
  // The request is already posted at this point, so it is withdrawn once the native sheet has it;
  // left pending, it would also open the chooser.
  if (os::openNativeShareSheet(r)) os::clearPendingShare();
}

// ---------------------------------------------------------------- ShareChooser

// A share left pending by an earlier scene is not this scene's to show.
void ShareChooser::awake() {
  os::clearPendingShare();
  setActive(panel, false);
}

void ShareChooser::update() {
  os::ShareRequest r;
  if (!os::pendingShare(r)) {
    if (showing_) close();
    return;
  }
  // While the pending request equals the one on screen, nothing is rewritten and just the back key
  // is read. A different request falls through and replaces the text in the open panel.
  if (showing_ && r.title == shown_.title && r.subject == shown_.subject && r.body == shown_.body) {
    if (Engine::get().input().backDown()) cancel();
    return;
  }
  shown_ = r;
  showing_ = true;
  if (Text* t = titleText.get()) t->text = r.title;
  if (Text* t = previewText.get()) t->text = r.body;
  setActive(panel, true);
}

// Hiding the panel is not enough: with showing_ false and a request still pending, the next update
// would open it again.
void ShareChooser::close() {
  showing_ = false;
  os::clearPendingShare();
  setActive(panel, false);
}

// Encoding keeps the text inside its own field: a body of "a&b" becomes "body=a%26b", where a bare
// & would start another field.
std::string ShareChooser::mailtoLink(const os::ShareRequest& r) {
  return "mailto:?subject=" + os::percentEncode(r.subject) + "&body=" + os::percentEncode(r.body);
}

void ShareChooser::copyToClipboard() {
  if (!showing_) return;
  copiedText = shown_.body;
  os::setClipboardText(copiedText);
  close();
  setActive(copiedNotice, true);
  invoke("hideCopiedNotice", 2.f);
}

void ShareChooser::sendEmail() {
  if (!showing_) return;
  os::openURL(mailtoLink(shown_));
  close();
}

void ShareChooser::cancel() { close(); }

void ShareChooser::hideCopiedNotice() { setActive(copiedNotice, false); }

PATROL_COMPONENT(ShareAppLink) {
  t.field("subject", &ShareAppLink::subject);
  t.field("body", &ShareAppLink::body);
  t.op("shareText", &ShareAppLink::shareText);
}

PATROL_COMPONENT(ShareChooser) {
  t.field("panel", &ShareChooser::panel);
  t.field("titleText", &ShareChooser::titleText);
  t.field("previewText", &ShareChooser::previewText);
  t.field("copiedNotice", &ShareChooser::copiedNotice);
  t.field("copiedText", &ShareChooser::copiedText);
  t.op("copyToClipboard", &ShareChooser::copyToClipboard);
  t.op("sendEmail", &ShareChooser::sendEmail);
  t.op("cancel", &ShareChooser::cancel);
  t.op("hideCopiedNotice", &ShareChooser::hideCopiedNotice);
}

}  // namespace patrol
