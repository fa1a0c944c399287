package ardel.test;

import ardel.engine.ArdelPlayer;
import io.flutter.embedding.engine.FlutterEngine;

/** Stand-in of the app's activity: SDK calls on the instance, and the engine of an embedding app. */
public class StandInActivity {
    public String label = "main activity";
    private final boolean embedding;

    public StandInActivity(boolean embedding) { this.embedding = embedding; }

    /** Makes a new activity the current one, as the app does at start. */
    public static void install(boolean embedding) { ArdelPlayer.currentActivity = new StandInActivity(embedding); }
    public static void uninstall() { ArdelPlayer.currentActivity = null; }

    public void login(String user, int level, boolean remember) {
        Calls.record("login(" + user + "," + level + "," + remember + ")");
    }

    public FlutterEngine getFlutterEngine() {
        Calls.record("getFlutterEngine()");
        if (!embedding) throw new IllegalStateException("not an embedding activity");
        return new FlutterEngine();
    }

    /** Java hands the engine a message from a thread of its own, as SDK callbacks do. */
    public static void deliverFromThread(String object, String method, String text) throws InterruptedException {
        Thread t = new Thread(() -> ArdelPlayer.deliverMessage(object, method, text));
        t.start();
        t.join();
    }

    public static void deliverNull(String object, String method) { ArdelPlayer.deliverMessage(object, method, null); }
}
