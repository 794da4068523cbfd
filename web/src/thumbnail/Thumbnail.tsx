import { useEffect, useRef, useState, type ReactNode } from "react";
import { loadThumbnail } from "./thumbnailCache";
import { canWatchVisibility, watchVisibility } from "./visibility";

export interface ThumbnailProps {
  path: string;
  atSec: number | null | undefined;
  decodeWidth: number;
  className?: string;
  children?: ReactNode;
}

/** One frame of a clip, or a placeholder while there is none. The frame is asked for once the view is in sight. */
export function Thumbnail({ path, atSec, decodeWidth, className, children }: ThumbnailProps) {
  const [image, setImage] = useState<string | null>(null);
  const [inSight, setInSight] = useState(() => !canWatchVisibility());
  const element = useRef<HTMLDivElement>(null);

  useEffect(() => (element.current ? watchVisibility(element.current, setInSight) : undefined), []);

  useEffect(() => {
    // Without a time nothing is asked, and what is shown stays.
    if (atSec === null || atSec === undefined || !inSight) return;
    let current = true;
    // Scrolled away before its turn, the ask is withdrawn; coming back asks again.
    const gone = new AbortController();
    loadThumbnail(path, atSec, decodeWidth, gone.signal).then((answer) => {
      if (current) setImage(answer);
    });
    return () => {
      current = false;
      gone.abort();
    };
  }, [path, atSec, decodeWidth, inSight]);

  return (
    <div ref={element} className={className ? `thumbnail ${className}` : "thumbnail"}>
      {image !== null ? (
        <img src={image} alt="" draggable={false} />
      ) : (
        <i className="ti ti-movie" aria-hidden="true" />
      )}
      {children}
    </div>
  );
}
