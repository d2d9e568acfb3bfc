package veltrap.test;

/** Stands for the Android side's advert class in the JNI tests: notes each call, answers some. */
public final class FakeAndroidSide {
  private static final StringBuilder calls = new StringBuilder();

  static native void sendMessage(String object, String method, String text);

  private static synchronized void note(String line) {
    calls.append(line).append('\n');
  }

  /** The calls noted since the last time, one a line. */
  public static synchronized String takeCalls() {
    String noted = calls.toString();
    calls.setLength(0);
    return noted;
  }

  public static void LoadInterstitial() {
    note("LoadInterstitial");
  }

  /** Notes the id and its length in UTF-16 units, to show what arrived. */
  public static void OnInit(String id) {
    note("OnInit " + id + " " + id.length());
  }

  public static void SendEvent(String name, String parameters) {
    note("SendEvent " + name + " " + parameters);
  }

  /** Answers from a thread of its own, as an advert SDK does. */
  public static void ShowInterstitial() throws InterruptedException {
    note("ShowInterstitial");
    Thread answer =
        new Thread(
            () -> sendMessage("Ads", "OnInterstitialEvent", "{\"eventName\":\"onAdClosed\"}"));
    answer.start();
    answer.join();
  }

  /** Answers with what Java may send but the game must not keep. */
  public static void Flood() {
    sendMessage("Ads", "OnInterstitialEvent", "x".repeat(5000));
    sendMessage(null, "OnInterstitialEvent", "{}");
    sendMessage("Ads", "OnInterstitialEvent", null);
    sendMessage("Ads", "OnInterstitialEvent", "caf\u00e9 \ud83d\ude00");
  }

  public static void ShowRewardedVideo() {
    throw new IllegalStateException("no video loaded");
  }
}
