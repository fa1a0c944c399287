package ardel.engine;

/**
 * The engine's side in Java: the activity that hosts the engine, which the
 * embedding code (or a test) sets, and the way Java hands a text message to
 * a scene object.
 */
public final class ArdelPlayer {
    private ArdelPlayer() {}

    /** The activity hosting the engine; null until the embedding code sets it. */
    public static Object currentActivity;

    /**
     * Hands message to the components of the active scene object named
     * objectName that receive methodName. Callable from any Java thread: the
     * engine delivers it on its main thread, at the end of the current or the
     * next frame.
     */
    public static native void deliverMessage(String objectName, String methodName, String message);
}
