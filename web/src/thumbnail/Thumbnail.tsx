import { useEffect, useState, type ReactNode } from "react";
import { loadThumbnail } from "./thumbnailCache";

export interface ThumbnailProps {
  path: string;
  atSec: number | null | undefined;
  decodeWidth: number;
  className?: string;
  children?: ReactNode;
}

/** One frame of a clip, or a placeholder while there is none. */
export function Thumbnail({ path, atSec, decodeWidth, className, children }: ThumbnailProps) {
  const [image, setImage] = useState<string | null>(null);

  useEffect(() => {
    // Without a time nothing is asked, and what is shown stays.
    if (atSec === null || atSec === undefined) return;
    let current = true;
    loadThumbnail(path, atSec, decodeWidth).then((answer) => {
      if (current) setImage(answer);
    });
    return () => {
      current = false;
    };
  }, [path, atSec, decodeWidth]);

  return (
    <div className={className ? `thumbnail ${className}` : "thumbnail"}>
      {image !== null ? (
        <img src={image} alt="" draggable={false} />
      ) : (
        <i className="ti ti-movie" aria-hidden="true" />
      )}
      {children}
    </div>
  );
}
