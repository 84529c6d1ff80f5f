#pragma once
// Sharing the game: ShareAppLink hands its subject and text to the platform's share sheet
// under the title "Share Via". Where the platform has none (desktop), ShareChooser, an
// in-game panel, offers the choices itself: copy to the clipboard or send an e-mail.
#include <string>

#include "platform/engine/Component.h"
#include "platform/os/Os.h"
#include "platform/ui/Ui.h"

namespace patrol {

class ShareAppLink : public Component {
 public:
  std::string subject = "eg. subject";
  std::string body = "eg. body text";

  // Opens the share sheet (returns at once; nothing reports where the text went).
  void shareText();
};

// The in-game "Share Via" chooser. It shows its panel whenever a share is pending and closes
// it when the player picks a way or cancels. Sits on an always-active object of the scene.
class ShareChooser : public Component {
 public:
  Ref<GameObject> panel;
  Ref<Text> titleText;    // the chooser's title ("Share Via")
  Ref<Text> previewText;  // the text being shared
  Ref<GameObject> copiedNotice;  // shown for 2 s after a copy
  std::string copiedText;  // what the last copy put on the clipboard

  void awake() override;
  void update() override;

  void copyToClipboard();
  void sendEmail();  // a mailto: link with the subject and body percent-encoded
  void cancel();
  void hideCopiedNotice();

  static std::string mailtoLink(const os::ShareRequest& r);

 private:
  void close();
  os::ShareRequest shown_;
  bool showing_ = false;
};

}  // namespace patrol
