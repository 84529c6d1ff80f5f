/*
 * Copies text to the clipboard through the backend and, on Android, builds a text-sharing intent
 * over JNI and starts a chooser for it. The clipboard text is remembered under a mutex before the
 * backend is tried, so it can be read back even when that fails. Elsewhere the share call reports
 * false at once.
 */
#include "platform/os/ShareSheet.h"

#include <mutex>

#include "platform/backend/Backend.h"

#ifdef __ANDROID__
#include <SDL.h>
#include <jni.h>
#endif

namespace patrol::os {

namespace {
std::mutex g_clipMutex;
std::string g_lastClip;
}  // namespace

bool setClipboardText(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(g_clipMutex);
    g_lastClip = text;
  }
  return backend::setClipboard(text);
}

std::string lastClipboardText() {
  std::lock_guard<std::mutex> lock(g_clipMutex);
  return g_lastClip;
}

#ifdef __ANDROID__

namespace {

// Looks up a static String field of android.content.Intent ("ACTION_SEND", "EXTRA_TEXT").
jobject intentConstant(JNIEnv* env, jclass intentClass, const char* name) {
  jfieldID f = env->GetStaticFieldID(intentClass, name, "Ljava/lang/String;");
  return f ? env->GetStaticObjectField(intentClass, f) : nullptr;
}

// Reports a pending Java exception and clears it. Most JNI functions may not be called while one
// is pending, and an uncleared one would surface in the Java caller.
bool failed(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

bool openNativeShareSheet(const ShareRequest& r) {
  JNIEnv* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  jobject activity = static_cast<jobject>(SDL_AndroidGetActivity());
  if (!env || !activity) return false;
  bool ok = false;
  // The frame collects the local references made below, so one pop frees them on every path. A
  // nonzero result means no frame was pushed, and so none may be popped.
  if (env->PushLocalFrame(16) != 0) return false;
  // A loop that runs once: each break leaves with ok still false and lands on the clean-up after
  // it.
  do {
    jclass intentClass = env->FindClass("android/content/Intent");
    if (failed(env) || !intentClass) break;
    // 1. new Intent()
    jmethodID ctor = env->GetMethodID(intentClass, "<init>", "()V");
    jobject intent = env->NewObject(intentClass, ctor);
    if (failed(env) || !intent) break;
    // 2. setAction(Intent.ACTION_SEND); 3. setType("text/plain")
    jmethodID setAction = env->GetMethodID(intentClass, "setAction", "(Ljava/lang/String;)Landroid/content/Intent;");
    // setAction, setType and putExtra change the intent in place and return it, so their results
    // can be ignored.
    env->CallObjectMethod(intent, setAction, intentConstant(env, intentClass, "ACTION_SEND"));
    jmethodID setType = env->GetMethodID(intentClass, "setType", "(Ljava/lang/String;)Landroid/content/Intent;");
    env->CallObjectMethod(intent, setType, env->NewStringUTF("text/plain"));
    // 4, 5. putExtra(EXTRA_SUBJECT, subject); putExtra(EXTRA_TEXT, body)
    jmethodID putExtra =
        env->GetMethodID(intentClass, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
    env->CallObjectMethod(intent, putExtra, intentConstant(env, intentClass, "EXTRA_SUBJECT"), env->NewStringUTF(r.subject.c_str()));
    env->CallObjectMethod(intent, putExtra, intentConstant(env, intentClass, "EXTRA_TEXT"), env->NewStringUTF(r.body.c_str()));
    if (failed(env)) break;
    // 6, 7. Intent.createChooser(intent, title) from the current activity
    jmethodID createChooser =
        env->GetStaticMethodID(intentClass, "createChooser", "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;");
    // createChooser returns a second intent that wraps the first, and that one is started.
    jobject chooser = env->CallStaticObjectMethod(intentClass, createChooser, intent, env->NewStringUTF(r.title.c_str()));
    if (failed(env) || !chooser) break;
    // 8. activity.startActivity(chooser)
    jclass activityClass = env->GetObjectClass(activity);
    jmethodID startActivity = env->GetMethodID(activityClass, "startActivity", "(Landroid/content/Intent;)V");
    env->CallVoidMethod(activity, startActivity, chooser);
    // startActivity returns nothing, so an exception is the only sign of failure here.
    ok = !failed(env);
  } while (false);
  env->PopLocalFrame(nullptr);
  // This reference was obtained before the frame was pushed, so the pop does not free it.
  env->DeleteLocalRef(activity);
  return ok;
}

#else

bool openNativeShareSheet(const ShareRequest&) { return false; }

#endif

}  // namespace patrol::os
