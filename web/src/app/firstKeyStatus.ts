import { useCallback, useEffect, useRef, useState } from "react";
import type { ApiKeyStatus } from "../commands";

interface Signal {
  promise: Promise<void>;
  resolve: () => void;
}

function newSignal(): Signal {
  let resolve!: () => void;
  const promise = new Promise<void>((settle) => {
    resolve = settle;
  });
  return { promise, resolve };
}

/**
 * The key flags are empty until the start-up status call answers, which may take long (a locked keyring waits
 * for the user). `readApiKeys` waits for that first answer, or its failure, and then gives the flags as the page
 * knows them; `markStatusKnown` is called once the answer has been applied.
 */
export function useFirstKeyStatus(apiKeys: ApiKeyStatus) {
  const latest = useRef(apiKeys);
  latest.current = apiKeys;
  const [known, setKnown] = useState(false);
  const [signal] = useState(newSignal);

  // After the render that applied the answer, so `latest` already holds it.
  useEffect(() => {
    if (known) signal.resolve();
  }, [known, signal]);

  const readApiKeys = useCallback(() => signal.promise.then(() => latest.current), [signal]);
  const markStatusKnown = useCallback(() => setKnown(true), []);
  return { readApiKeys, markStatusKnown };
}
